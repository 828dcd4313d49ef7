// The library's start-up: the root document form class of the program.

#include <cstdlib>

#include "module/DLLFunc.h"
#include "module/MessageBridge.h"
#include "module/ModuleProbe.h"

namespace tv {
namespace {

struct StartUp {
    StartUp() {
        InstallCodedMessages();
        if (std::getenv("TV_RVMI32C_PROBE")) frmRadicalClass = &TfrmModuleProbe::StaticClass();
    }
} startUp;

}  // namespace
}  // namespace tv
