#pragma once
// Programs the shell runs itself instead of loading a module: a program code mapped to a
// function. ExecWork asks here before it looks for the program's module, so a program built
// into the shell (the message centre, a report renderer) is started the same way as a module.
//
//   RegisterWorkRunner("EQTR11", [](TWorkRequest& r) { ...render...; return 0; });
//
// A runner answers like ExecWork: 0 done, -1 to -7 the failures of a program start; it may set
// r.result (handed back to the caller's out-parameter).

#include <functional>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

struct TWorkRequest {
    std::string user, company, program;
    std::uintptr_t window = 0;   // the caller's window (the parent of what the runner shows)
    Variant parameter;           // the caller's parameter (a print request, a pass condition)
    Variant modeArray;           // (run mode, rights, mode parameter)
    int showKind = 0;            // 2: show and return at once; otherwise run to the end
    Variant hostObject;          // the host object, for the runner's own calls to the services
    Variant result;              // out: the answer handed back to the caller
};

using TWorkRunner = std::function<int(TWorkRequest&)>;

// Replaces a runner of the same code (codes without regard to case); an empty function removes it.
void RegisterWorkRunner(const std::string& program, TWorkRunner runner);
// nullptr when no runner is registered for the code.
const TWorkRunner* FindWorkRunner(const std::string& program);

}  // namespace tv
