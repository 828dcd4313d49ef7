/*
 * Keeps a process-wide registry of program runners keyed by the trimmed, upper-cased program code,
 * so registration and look-up match regardless of case or surrounding spaces.
 */
#include "WorkRunners.h"

#include <map>

#include "platform/text/Strings.h"

namespace tv {

namespace {

// A function-local static, so the map exists on first use regardless of static initialisation
// order.
std::map<std::string, TWorkRunner>& Runners() {
    static std::map<std::string, TWorkRunner> runners;
    return runners;
}

}  // namespace

void RegisterWorkRunner(const std::string& program, TWorkRunner runner) {
    const std::string key = UpperCase(Trim(program));
    if (runner) Runners()[key] = std::move(runner);
    else Runners().erase(key);
}

const TWorkRunner* FindWorkRunner(const std::string& program) {
    auto it = Runners().find(UpperCase(Trim(program)));
    return it == Runners().end() ? nullptr : &it->second;
}

}  // namespace tv
