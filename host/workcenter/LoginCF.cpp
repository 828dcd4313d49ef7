/*
 * Collects user, company and password and runs the login without blocking the window. btnOKClick
 * checks the fields, marks the form busy and hands the request to a detached thread that runs
 * TLoginService. The result is posted back to the GUI thread and applied by Finish. Finish either
 * stores the result and ends the modal loop with 1, or shows a translated reason. busy_ blocks a
 * second submit and the cancel button while a check runs, and TakeOutcome gives the stored result
 * to the caller once the dialog has closed.
 */
#include "LoginCF.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <thread>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "res/LoginCF.h"

namespace tv {

const TClassInfo& TfrmLogin::StaticClass() {
    static const TClassInfo info = ClassBuilder<TfrmLogin>("TfrmLogin", &TShellForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::LoginCF)
                                       .Field("lblUser", &TfrmLogin::lblUser)
                                       .Field("lblPassword", &TfrmLogin::lblPassword)
                                       .Field("lblCompany", &TfrmLogin::lblCompany)
                                       .Field("lblServer", &TfrmLogin::lblServer)
                                       .Field("lblMessage", &TfrmLogin::lblMessage)
                                       .Field("edUser", &TfrmLogin::edUser)
                                       .Field("edPassword", &TfrmLogin::edPassword)
                                       .Field("edCompany", &TfrmLogin::edCompany)
                                       .Field("btnOK", &TfrmLogin::btnOK)
                                       .Field("btnCancel", &TfrmLogin::btnCancel)
                                       .Method("btnOKClick", &TfrmLogin::btnOKClick)
                                       .Method("btnCancelClick", &TfrmLogin::btnCancelClick)
                                       .Method("FormKeyDown", &TfrmLogin::FormKeyDown)
                                       .Build();
    return info;
}

void TfrmLogin::Prepare(const std::string& user, const std::string& company, bool fixedIdentity, bool reconnecting) {
    edUser->SetText(user);
    edCompany->SetText(company);
    edUser->SetEnabled(!fixedIdentity);
    edCompany->SetEnabled(!fixedIdentity);
    const std::string where = Place.inProcess
                                  ? LangText("sEmbedded", Gb("本机 (内置数据库)"))
                                  : Place.address + ":" + std::to_string(Place.port);
    lblServer->SetCaption(Format(LangText("sServer", Gb("服务器: %s")), {where}));
    lblMessage->SetCaption(reconnecting ? LangText("sReconnect",
                                                   Gb("与服务器的连接已中断，请重新登录；已开的作业窗口保持不变。"))
                                        : std::string());
    // Focus goes to the first field still to fill. When identity is fixed, that is the password;
    // otherwise it is an empty user, then an empty company, and otherwise the password.
    SetActiveControl(fixedIdentity ? edPassword : user.empty() ? edUser : company.empty() ? edCompany : edPassword);
}

void TfrmLogin::SetBusy(bool busy) {
    busy_ = busy;
    btnOK->SetEnabled(!busy);
    edPassword->SetEnabled(!busy);
    if (busy) {
        // setOverrideCursor stacks, so each busy period must end with exactly one SetBusy(false).
        // The busy_ guard in btnOKClick keeps busy periods to one at a time.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        lblMessage->SetCaption(LangText("sWorking", Gb("正在登录...")));
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TfrmLogin::btnOKClick(TObject*) {
    if (busy_) return;
    TLoginRequest request;
    request.user = Trim(edUser->Text());
    request.company = Trim(edCompany->Text());
    // The password is not trimmed, so leading or trailing blanks count as part of it.
    request.password = edPassword->Text();
    // The edit forgets the password at once; only the request holds it until it is sent.
    edPassword->Edit()->clear();
    if (request.user.empty() || request.company.empty() || request.password.empty()) {
        WipeText(request.password);
        lblMessage->SetCaption(LangText("sEnterAll", Gb("请输入用户代号、密码和公司代号。")));
        SetActiveControl(request.user.empty() ? edUser : request.company.empty() ? edCompany : edPassword);
        return;
    }
    SetBusy(true);
    // The check takes a slow hash or a network round trip: off the window's thread, so the
    // window keeps painting; the answer comes back through the event loop.
    QPointer<QWidget> alive(Widget());
    // Place is copied so the worker thread never reads the form's member.
    auto place = Place;
    std::thread([alive, place, request = std::move(request), this]() mutable {
        // The outcome is held in a shared_ptr because it is move-only (it owns the services) and
        // the posted callback must be copyable.
        auto outcome = std::make_shared<TLoginOutcome>(TLoginService(place).Login(request));
        // Whether the window is still there is asked on its own thread.
        QMetaObject::invokeMethod(
            qApp,
            [alive, outcome, this] {
                // Runs on the GUI thread through the queued call. If the window is gone, the
                // outcome is dropped here, which releases any connection it opened.
                if (alive) RunGuarded([&] { Finish(std::move(*outcome)); });
            },
            Qt::QueuedConnection);
    }).detach();
}

void TfrmLogin::Finish(TLoginOutcome outcome) {
    SetBusy(false);
    if (outcome.ok) {
        outcome_ = std::move(outcome);
        // Modal result 1 ends ShowModal, after which the caller takes the result through
        // TakeOutcome.
        SetModalResult(1);
        return;
    }
    std::string text = outcome.message;
    // Only the two English texts produced by the login service are translated. Any other reason,
    // such as a remote server's own message, is shown as it came.
    if (text == "Wrong user or password") {
        text = LangText("sWrong", Gb("用户或密码错误。"));
    } else if (text.rfind("Too many failed logins; try again in ", 0) == 0) {
        // 37 is the length of the fixed prefix. From "Too many failed logins; try again in 12 s",
        // the text up to the next blank gives "12".
        const std::string seconds = Trim(text.substr(37, text.find(' ', 37) - 37));
        text = Format(LangText("sWait", Gb("登录失败次数过多，请 %s 秒后再试。")),
                      {seconds});
    }
    lblMessage->SetCaption(text);
    SetActiveControl(edPassword);
}

void TfrmLogin::btnCancelClick(TObject*) {
    // Cancel is ignored while a check runs, so the dialog cannot close with a result still
    // pending. 2 is the cancel result.
    if (!busy_) SetModalResult(2);
}

void TfrmLogin::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    // Enter with any modifier held is left to the focused control. Zeroing key keeps the handled
    // key from going further.
    if (key == VK_RETURN && shift.Empty()) {
        key = 0;
        btnOKClick(this);
    } else if (key == VK_ESCAPE) {
        key = 0;
        btnCancelClick(this);
    }
}

}  // namespace tv
