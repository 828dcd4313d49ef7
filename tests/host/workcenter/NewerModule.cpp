// A module built for a newer host interface (8001): its controller refuses a host that reports
// another version, as every module's version interlock does, so the shell's handling of the
// refusal is seen without the real module's message boxes.

#include <stdexcept>

#include "module/DLLBaseCtrller.h"

namespace tv {

// The base operations a module defines; this one never creates a form.
void TDLLBaseController::NotifyCreated() { Notify(kNotifyCreated); }
void TDLLBaseController::FormShowHook(TObject*) {}
void TDLLBaseController::FormHideHook(TObject*) {}
void TDLLBaseController::FormDestroyHook(TObject*) {}
void TDLLBaseController::FormCloseHook(TObject*, TCloseAction&) {}
void TDLLBaseController::Notify(std::int32_t code) {
    if (OnNotify.Code) OnNotify.Code(OnNotify.Data, code, this);
}
void TDLLBaseController::ReservedOperation() {}
TDLLBaseController::~TDLLBaseController() = default;

namespace {

class TNewerController : public TDLLBaseController {
public:
    void GetHostTitle(std::u16string&) override {}
    std::int32_t GetFormVisible() override { return 0; }
    void SetFormVisible(std::int16_t) override {}
    std::uintptr_t GetFormHandle() override { return 0; }
    std::int32_t Initialize(const Variant&) override {
        if (HostObject.Call("DependencyVersion").AsInteger() != 8001)
            throw std::runtime_error("This program needs a newer work center (interface 8001)");
        return 0;
    }
    std::int32_t SetPassCondition(const Variant&) override { return -1; }
    std::int32_t SetRunMode(std::int32_t, std::int32_t, const Variant&) override { return -1; }
    void ShowFormModal(Variant&) override {}
    void CloseForm(bool) override {}
    std::int32_t GetRunInfo(Variant&) override { return -1; }
    bool IsFormGone() override { return true; }
};

}  // namespace
}  // namespace tv

extern "C" __attribute__((visibility("default"))) tv::TDLLBaseController* GetController() {
    return new tv::TNewerController;
}
