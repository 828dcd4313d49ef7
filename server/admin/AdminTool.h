#pragma once
// The administration tool behind tarvo-admin: parses a command line and runs it against an
// installation's data folder. Separate from main() so that tests can run commands in-process.

#include <iosfwd>
#include <string>
#include <vector>

namespace tv {

// Exit codes of tarvo-admin.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command ran and failed (not found, refused, storage error)
inline constexpr int kExitUsage = 2;   // bad command line

// Runs one command. `in` supplies passwords for set-password (never the command line).
int RunAdminTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tv
