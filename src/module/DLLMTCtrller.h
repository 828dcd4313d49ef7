#pragma once
// The controller of a program with one root document form: creates the form, checks the
// host's interface version, hands the host object to the form's broker, chains its own hooks
// after the form's show, hide, close and destroy handlers, and reports them to the host.

#include "module/DLLBaseCtrller.h"
#include "platform/component/Method.h"
#include "platform/ui/Form.h"

namespace tv {

class TDocumentForm;

class TDLLMTCtrller : public TDLLBaseController {
public:
    TDLLMTCtrller() = default;
    ~TDLLMTCtrller() override;

    void GetHostTitle(std::u16string& title) override;
    std::int32_t GetFormVisible() override;
    void SetFormVisible(std::int16_t show) override;
    std::uintptr_t GetFormHandle() override;
    std::int32_t Initialize(const Variant& params) override;
    std::int32_t SetPassCondition(const Variant& value) override;
    std::int32_t SetRunMode(std::int32_t mode, std::int32_t rightsMask, const Variant& param) override;
    void ShowFormModal(Variant& result) override;
    void CloseForm(bool skipCloseEvent) override;
    std::int32_t GetRunInfo(Variant& info) override;
    bool IsFormGone() override;
    void FormShowHook(TObject* sender) override;
    void FormHideHook(TObject* sender) override;
    void FormDestroyHook(TObject* sender) override;
    void FormCloseHook(TObject* sender, TCloseAction& action) override;

    TDocumentForm* Form = nullptr;
    TNotifyEvent PrevOnShow;
    TNotifyEvent PrevOnHide;
    TNotifyEvent PrevOnDestroy;
    TCloseEvent PrevOnClose;

private:
    void CheckHostVersion();
    void InstallHooks();
};

// The form run mode for a host run mode, and whether the mode parameter is kept.
std::uint8_t FormRunMode(std::int32_t hostMode, bool& copiesParam);
// The form rights left after clearing those whose mask bit is 0.
std::uint16_t MaskedRights(std::uint16_t rights, std::int32_t mask);

}  // namespace tv
