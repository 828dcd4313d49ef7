#pragma once
// Creating automation objects by class name (CreateOleObject).
//
// A class name is looked up without regard to case:
//   1. in-process factories registered with RegisterAutomationClass (the stand-in servers of
//      an in-process installation, tests);
//   2. the registration file: $TV_AUTOMATION_REGISTRY, else <exe dir>/../etc/automation.ini,
//      else /etc/tarvo/automation.ini. Each line is `ClassName=/path/to/libX.so`; `#` and `;`
//      start comment lines and `[section]` lines are ignored; a relative path is resolved
//      against the folder of the registration file. The library is loaded once and kept
//      loaded, and its entry TvCreateAutomationObject is asked for the class by the name as
//      the registration file spells it.
//
//   Variant server = CreateOleObject("HubSrv1.Class1");
//   Variant values = server.Get("ServerValues", {programId});
//
// Errors: an unknown name raises EOleSysError("Invalid class string", kInvalidClassString); a
// library that cannot be loaded or lacks the entry raises EOleSysError with the loader's text.

#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/Dispatch.h"

namespace tv {

// Codes of the loader failures, with the values the operating system's errors would have.
inline constexpr long kModuleNotFound = 0x8007007EL;    // the library cannot be loaded
inline constexpr long kProcNotFound = 0x8007007FL;      // the library lacks the entry
inline constexpr long kClassNotRegistered = 0x80040154L;  // the library declined the class

using AutomationFactory = std::function<DispatchPtr()>;

DispatchPtr CreateOleObject(std::string_view className);

// An in-process class; it takes precedence over the registration file. Registering a name
// again replaces the factory. Unregister returns false for a name that was not registered.
void RegisterAutomationClass(std::string_view className, AutomationFactory factory);
bool UnregisterAutomationClass(std::string_view className);

// The registration file CreateOleObject would read now (may not exist); empty when none.
std::string AutomationRegistryPath();

}  // namespace tv

// The entry a shared library exports to serve automation classes. It returns a new object
// (allocated with new; the caller takes ownership and keeps the library loaded) or nullptr
// for a class it does not serve. Exceptions it throws reach the caller of CreateOleObject.
//
//   TV_AUTOMATION_ENTRY(className) {
//       if (tv::SameText(className, "HubSrv1.Class1")) return new THubServer;
//       return nullptr;
//   }
#define TV_AUTOMATION_ENTRY_NAME "TvCreateAutomationObject"
#define TV_AUTOMATION_ENTRY(classNameParam)                                                   \
    extern "C" __attribute__((visibility("default"))) tv::IDispatch* TvCreateAutomationObject( \
        const char* classNameParam)
