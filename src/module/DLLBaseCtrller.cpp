#include "module/DLLBaseCtrller.h"

namespace tv {

// The base hooks only forward their notification code to the host; Notify calls OnNotify only when
// the host has set its code, passing its Data and this controller.
TDLLBaseController::~TDLLBaseController() = default;

void TDLLBaseController::NotifyCreated() { Notify(kNotifyCreated); }

void TDLLBaseController::FormShowHook(TObject*) { Notify(kNotifyShow); }
void TDLLBaseController::FormHideHook(TObject*) { Notify(kNotifyHide); }
void TDLLBaseController::FormDestroyHook(TObject*) { Notify(kNotifyDestroy); }
void TDLLBaseController::FormCloseHook(TObject*, TCloseAction&) { Notify(kNotifyClose); }

void TDLLBaseController::Notify(std::int32_t code) {
    if (OnNotify.Code) OnNotify.Code(OnNotify.Data, code, this);
}

void TDLLBaseController::ReservedOperation() {}

}  // namespace tv
