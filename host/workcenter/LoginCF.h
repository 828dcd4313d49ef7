#pragma once
// TfrmLogin: user, password and company, checked by the application server. The check runs
// on a worker thread while the window shows that it is busy; a refusal shows the server's
// reason (a wrong password, or how long the throttle makes the next attempt wait) and leaves
// the window open. The typed password is wiped from the edit and from memory once sent.
//
//   auto* login = Construct<TfrmLogin>(nullptr);
//   login->Place = TServerPlace::FromSettings();
//   if (login->ShowModal() == mrOk) outcome = login->TakeOutcome();

#include <functional>

#include "LoginService.h"
#include "ShellForm.h"

namespace tv {

class TButton;
class TEdit;
class TLabel;

class TfrmLogin : public TShellForm {
public:
    explicit TfrmLogin(TComponent* owner) : TShellForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel *lblUser = nullptr, *lblPassword = nullptr, *lblCompany = nullptr, *lblServer = nullptr,
           *lblMessage = nullptr;
    TEdit *edUser = nullptr, *edPassword = nullptr, *edCompany = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;

    TServerPlace Place;
    // Shows where the login goes and fills user and company (a new login after a lost
    // connection keeps them fixed).
    void Prepare(const std::string& user, const std::string& company, bool fixedIdentity, bool reconnecting);
    TLoginOutcome TakeOutcome() { return std::move(outcome_); }
    bool Busy() const noexcept { return busy_; }

    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    void Finish(TLoginOutcome outcome);
    void SetBusy(bool busy);
    TLoginOutcome outcome_;
    bool busy_ = false;
};

}  // namespace tv
