// The library's start-up: the root document form class of the program.

#include <cstdlib>
#include <string_view>

#include "dialogs/ExportPrompts.h"
#include "language/CodeTable.h"
#include "module/DLLFunc.h"
#include "module/MessageBridge.h"
#include "module/ModuleProbe.h"
#include "program/RVMI32CF.h"

namespace tv {
namespace {

// The root document form class the host's window comes from. TV_RVMI32C_PROBE puts the probe
// form in its place to check a host's wiring; set to "none" it leaves no class registered, as a
// broken build would, so a host can see the module's error.
const TClassInfo* RootFormClass() {
    const char* probe = std::getenv("TV_RVMI32C_PROBE");
    if (!probe) return &TfrmRVMI32::StaticClass();
    if (std::string_view(probe) == "none") return nullptr;
    return &TfrmModuleProbe::StaticClass();
}

// The extended BIG5 conversion is in force from loading the library to unloading it.
struct StartUp {
    StartUp() {
        InstallExtendedBIG5();
        InstallCodedMessages();
        InstallCodeTableMessages();
        frmRadicalClass = RootFormClass();
    }
    ~StartUp() { RemoveExtendedBIG5(); }
} startUp;

// The exports' progress window and questions on screen.
TExportPrompts exportPrompts;
struct ExportPromptsInstalled {
    ExportPromptsInstalled() { SetExportServices(&exportPrompts); }
    ~ExportPromptsInstalled() { SetExportServices(nullptr); }
} exportPromptsInstalled;

}  // namespace
}  // namespace tv
