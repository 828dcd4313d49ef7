/*
 * Implements the host operations for a program with one root document form. Initialize creates the
 * form once from frmRadicalClass, checks the host version and chains the hooks; the other
 * operations act on Form and give -1, 0 or nothing while it is null. Each hook runs the form's
 * previous handler before notifying the host, and the destroy hook records the results and clears
 * Form, which the closing paths check.
 */
#include "module/DLLMTCtrller.h"

#include <array>

#include "module/DLLFunc.h"
#include "module/DocumentForm.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/ModalService.h"

namespace tv {

namespace {

constexpr char kTooNew[] = "This program's version is too old, please update.";
constexpr char kTooOld[] = "PallasWorkCenter version too old,please update.";
constexpr char kHostTooOld[] = "PallasWorkCenter version too old,please update!";

// Mask bit n clears this form right when it is 0.
constexpr std::array<std::uint16_t, 8> kMaskRights{frAdd, frDelete, frQuery, frEdit, frPrint, frConfirm,
                                                   frCancelConfirm, frInvalidate};

}  // namespace

// Bit n of mask keeps kMaskRights[n]; a 0 bit clears it, higher bits are ignored and frNinth is
// never cleared. E.g. mask 0xFD clears frDelete: rights 0x1FF become 0x1F7.
std::uint16_t MaskedRights(std::uint16_t rights, std::int32_t mask) {
    for (std::size_t bit = 0; bit < kMaskRights.size(); ++bit)
        if (!(mask & (1 << bit))) rights &= static_cast<std::uint16_t>(~kMaskRights[bit]);
    return rights;
}

std::uint8_t FormRunMode(std::int32_t hostMode, bool& copiesParam) {
    // Host modes 7, 8 and 10 keep the parameter; 1 to 5, 7 and 8 pass unchanged, 10, 12 and 13
    // become 9, 10 and 11, and any other mode, 6 and 9 included, becomes 0.
    copiesParam = hostMode == 7 || hostMode == 8 || hostMode == 10;
    switch (hostMode) {
        case 1: case 2: case 3: case 4: case 5: case 7: case 8: return static_cast<std::uint8_t>(hostMode);
        case 10: return 9;
        case 12: return 10;
        case 13: return 11;
        default: return 0;
    }
}

TDLLMTCtrller::~TDLLMTCtrller() {
    if (Form) CloseForm(false);
}

void TDLLMTCtrller::GetHostTitle(std::u16string& title) {
    if (Form) title = MultiByteToWide(Form->HostTitle);
}

// -1 is the host's value for visible; a missing form reads as hidden.
std::int32_t TDLLMTCtrller::GetFormVisible() { return Form && Form->AsForm().Visible() ? -1 : 0; }

void TDLLMTCtrller::SetFormVisible(std::int16_t show) {
    if (!Form) return;
    TForm& f = Form->AsForm();
    f.SetVisible(show != 0);
    // Only showing restores a minimized window and brings it to the front; hiding does neither.
    if (show && Form) {
        if (f.WindowState() == wsMinimized) f.SetWindowState(wsNormal);
        f.BringToFront();
    }
}

std::uintptr_t TDLLMTCtrller::GetFormHandle() { return Form ? Form->AsForm().Handle() : 0; }

std::int32_t TDLLMTCtrller::Initialize(const Variant& params) {
    const Variant copy = params;
    std::int32_t result = -1;
    if (!Form) {
        if (!frmRadicalClass) throw Exception("KLB DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
        // The form is created only on the first call; later calls reuse it, reinstall hooks and
        // initialise again.
        TComponent* created = frmRadicalClass->Create(nullptr);
        auto* doc = dynamic_cast<TDocumentForm*>(created);
        if (!doc) {
            // A created component that is not a document form is freed before raising, so nothing
            // is left behind.
            Free(created);
            throw Exception("KLB DLL Internal Error :\r\"frmRadicalClass\" is not a document form");
        }
        Form = doc;
        Form->SetModulePath(ModuleFileName());
        CheckHostVersion();
        Form->Broker().HostObject = HostObject;
        NotifyCreated();
    }
    InstallHooks();
    // Returns 0 only when the form reports it is ready; otherwise -1, with the form kept.
    if (Form->Initialize(copy)) result = 0;
    return result;
}

void TDLLMTCtrller::CheckHostVersion() {
    try {
        // The host's DependencyVersion must equal ModuleDependencyVersion exactly; a newer host
        // means this module is outdated, an older one the host.
        if (HostObject.Call("DependencyVersion").AsDouble() > ModuleDependencyVersion) {
            ShowMessage(kTooNew);
            throw Exception(kTooNew);
        }
        if (HostObject.Call("DependencyVersion").AsDouble() < ModuleDependencyVersion) {
            ShowMessage(kTooOld);
            throw Exception(kTooOld);
        }
    } catch (const std::exception& e) {
        ShowMessage(kHostTooOld);
        throw Exception(std::string(kHostTooOld) + e.what());
    }
}

// A second call finds the controller's own hooks in place; saving those as the form's own
// handlers would make every hook call itself, so each is saved and replaced only once.
void TDLLMTCtrller::InstallHooks() {
    TForm& f = Form->AsForm();
    const TMethod show = TMethod::Bind<TDLLBaseController>(this, &TDLLBaseController::FormShowHook);
    const TMethod hide = TMethod::Bind<TDLLBaseController>(this, &TDLLBaseController::FormHideHook);
    const TMethod destroy = TMethod::Bind<TDLLBaseController>(this, &TDLLBaseController::FormDestroyHook);
    const TMethod close = TMethod::Bind<TDLLBaseController>(this, &TDLLBaseController::FormCloseHook);
    if (f.OnShow.Method() != show) {
        PrevOnShow = f.OnShow;
        f.OnShow = show;
    }
    if (f.OnHide.Method() != hide) {
        PrevOnHide = f.OnHide;
        f.OnHide = hide;
    }
    if (f.OnDestroy.Method() != destroy) {
        PrevOnDestroy = f.OnDestroy;
        f.OnDestroy = destroy;
    }
    if (f.OnClose.Method() != close) {
        PrevOnClose = f.OnClose;
        f.OnClose = close;
    }
}

std::int32_t TDLLMTCtrller::SetPassCondition(const Variant& value) {
    // The value must be a non-null array; its element 1 is either a pair of condition text and
    // pass value, or the condition alone.
    if (!Form || value.IsNull() || !value.IsArray()) return -1;
    try {
        Variant item = value[1];
        // Both values are read before either is written, so a failure changes nothing.
        if (item.IsArray()) {
            std::string condition = item[0].AsString();
            Variant passValue = item[1];
            Form->PassCondition = condition;
            Form->PassValue = passValue;
        } else {
            Form->PassCondition = item.AsString();
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

std::int32_t TDLLMTCtrller::SetRunMode(std::int32_t mode, std::int32_t rightsMask, const Variant& param) {
    if (!Form) return -1;
    // Rights are only ever reduced here; a later call cannot restore a right that an earlier mask
    // cleared.
    Form->Rights = MaskedRights(Form->Rights, rightsMask);
    Form->UpdateCommandState();
    bool copiesParam = false;
    Form->RunMode = FormRunMode(mode, copiesParam);
    if (copiesParam) Form->RunModeParam = param;
    return 0;
}

void TDLLMTCtrller::ShowFormModal(Variant& result) {
    if (!Form) return;
    Form->AsForm().ShowModal();
    if (!Form) return;  // freed while it was shown
    // The result is taken before CloseForm frees the form.
    result = Form->ReturnValue;
    CloseForm(false);
}

void TDLLMTCtrller::CloseForm(bool skipCloseEvent) {
    if (!Form || Form->AsForm().Destroying()) return;
    TForm* f = &Form->AsForm();
    if (!skipCloseEvent) {
        TCloseAction action = caHide;
        // Runs the chained close handlers and the host notification as a close would; the action
        // they set is not used.
        FormCloseHook(f, action);
    }
    if (!Form) return;
    Free(f);
    Form = nullptr;  // also when the hooks were never installed
}

std::int32_t TDLLMTCtrller::GetRunInfo(Variant& info) {
    if (!Form) return -1;
    TBrokerLink& b = Form->Broker();
    info = VarArrayOf({b.UserID, b.CompanyID, UpperCase(b.ProgramID), b.GetProgramName()});
    return 0;
}

bool TDLLMTCtrller::IsFormGone() { return Form == nullptr; }

void TDLLMTCtrller::FormShowHook(TObject* sender) {
    PrevOnShow(sender);
    Notify(kNotifyShow);
}

void TDLLMTCtrller::FormHideHook(TObject* sender) {
    PrevOnHide(sender);
    Notify(kNotifyHide);
}

void TDLLMTCtrller::FormCloseHook(TObject* sender, TCloseAction& action) {
    PrevOnClose(sender, action);
    Notify(kNotifyClose);
}

void TDLLMTCtrller::FormDestroyHook(TObject* sender) {
    // Results are copied while the form still exists, so ResultCode and ResultValue hold its last
    // values for the host.
    if (Form) {
        ResultCode = Form->ReturnCode;
        ResultValue = Form->ReturnValue;
        PrevOnDestroy(sender);
        Notify(kNotifyDestroy);
    }
    // Cleared in every case, so IsFormGone reports true and later operations skip the form.
    Form = nullptr;
}

}  // namespace tv
