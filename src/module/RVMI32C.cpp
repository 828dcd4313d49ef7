// The library's start-up: the root document form class of the program.

#include <cstdlib>

#include "dialogs/ExportPrompts.h"
#include "language/CodeTable.h"
#include "module/DLLFunc.h"
#include "module/MessageBridge.h"
#include "module/ModuleProbe.h"

namespace tv {
namespace {

// The extended BIG5 conversion is in force from loading the library to unloading it.
struct StartUp {
    StartUp() {
        InstallExtendedBIG5();
        InstallCodedMessages();
        InstallCodeTableMessages();
        if (std::getenv("TV_RVMI32C_PROBE")) frmRadicalClass = &TfrmModuleProbe::StaticClass();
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
