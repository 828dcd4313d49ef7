#pragma once
// The process environment and the identity of the user running it.

#include <string>

namespace tv {

// The variable's value, or "" when it is not set.
std::string GetEnv(const std::string& name);
bool EnvIsSet(const std::string& name);
// The login name of the user the process runs as (the password database entry of the
// effective user, else $USER or $LOGNAME); "" when none can be found.
std::string UserName();
// $HOME, else the password database's home folder; no trailing "/".
std::string HomeFolder();

}  // namespace tv
