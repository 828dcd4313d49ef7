#pragma once
// Opening a file with the desktop's default application (the shell's "open" action).
//
// The opener is $TV_SHELL_OPEN when set (a program taking the path as its one argument, which
// is how tests watch what would be opened), else xdg-open. The path is passed as an argument,
// never through a shell, so no character of it is interpreted. The opener runs detached: it
// is not waited for and leaves no zombie.

#include <string>

namespace tv {

// True when the opener started; false when the file is missing or the opener cannot run.
bool ShellOpen(const std::string& path);

}  // namespace tv
