#include "module/DLLFunc.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "module/DLLBaseCtrller.h"
#include "module/DLLMTCtrller.h"

namespace tv {

namespace {
TDLLBaseController* NewMTController() { return new TDLLMTCtrller(); }
}  // namespace

TControllerClass DLLControllerClass = &NewMTController;
const TClassInfo* frmRadicalClass = nullptr;

// The whole path, however long: a fixed buffer would cut it and the program identifier that
// the form derives from it would be wrong.
std::string ModuleFileName() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace tv

extern "C" __attribute__((visibility("default"))) tv::TDLLBaseController* GetController() {
    if (!tv::DLLControllerClass)
        throw tv::Exception("KLB DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
    return tv::DLLControllerClass();
}
