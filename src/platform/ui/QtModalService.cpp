/*
 * Shows message dialogs as a QMessageBox and runs a nested event loop for modal forms.
 * MessageDialog completes the request, adds one button per requested button in enum order, and
 * maps the clicked button back to its modal result. WaitModal blocks in a QEventLoop that is
 * registered in loops_ under the form. ModalResultChanged for that same form quits the loop, which
 * lets WaitModal return.
 */
#include "platform/ui/QtModalService.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/TextCodec.h"

namespace tv {

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return QMessageBox::Warning;
        case mtError: return QMessageBox::Critical;
        case mtInformation: return QMessageBox::Information;
        case mtConfirmation: return QMessageBox::Question;
        case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// Yes, OK, All and YesToAll accept; No, NoToAll, Cancel and Abort reject; Help gets the help role.
// Any other button becomes an action button.
QMessageBox::ButtonRole RoleOf(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
        case mbOK:
        case mbAll:
        case mbYesToAll: return QMessageBox::AcceptRole;
        case mbNo:
        case mbNoToAll: return QMessageBox::RejectRole;
        case mbCancel:
        case mbAbort: return QMessageBox::RejectRole;
        case mbHelp: return QMessageBox::HelpRole;
        default: return QMessageBox::ActionRole;
    }
}

}  // namespace

int QtModalService::MessageDialog(const MessageDialogRequest& request) {
    EnsureApplication();
    MessageDialogRequest r = request.Completed();
    int cp = r.CodePage();
    QMessageBox box;
    box.setObjectName("MessageDialog");
    box.setIcon(IconOf(r.type));
    box.setWindowTitle(DecodeText(r.caption, cp));
    // Message texts are plain: a text that looks like markup (an opinion, a server's reason) shows as typed.
    box.setTextFormat(Qt::PlainText);
    box.setText(DecodeText(r.text, cp));
    if (!r.fontName.empty()) {
        QFont f(DecodeText(r.fontName, cp));
        f.setPointSize(9);
        box.setFont(f);
    }
    std::map<QAbstractButton*, int> results;
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < kMsgDlgBtnCount; ++i) {
        auto b = static_cast<TMsgDlgBtn>(i);
        if (!r.Has(b)) continue;
        QPushButton* button = box.addButton(DecodeText(r.buttonCaptions[i], cp), RoleOf(b));
        button->setObjectName(ButtonName(b));
        // Auto-default is turned off so that the button holding the focus does not become the one
        // Enter presses; only the requested default button does.
        button->setAutoDefault(false);
        button->setDefault(r.defaultButton && *r.defaultButton == b);
        results[button] = ButtonModalResult(b);
        // Cancel always becomes the escape button, even if a No came first. No is taken only when
        // nothing has been chosen yet. For Yes/No/Cancel, No is set first and Cancel then replaces
        // it.
        if (b == mbCancel || (!escape && b == mbNo)) escape = button;
    }
    // Matching is by modal result rather than by button, so every button sharing the default
    // button's result is made default in turn, and the last one set wins.
    if (r.defaultButton) {
        for (auto& [button, result] : results)
            if (result == ButtonModalResult(*r.defaultButton)) box.setDefaultButton(static_cast<QPushButton*>(button));
    }
    if (escape) box.setEscapeButton(escape);
    box.exec();
    // A clicked button that is not in the map, including none at all, yields mrCancel.
    auto it = results.find(box.clickedButton());
    return it == results.end() ? mrCancel : it->second;
}

void QtModalService::WaitModal(TForm& form) {
    // A form whose result was already set returns at once; no later change would come to quit the
    // loop.
    if (form.ModalResult() != mrNone) return;
    QEventLoop loop;
    loops_[&form] = &loop;
    loop.exec();
    // The entry is removed once the loop ends, so a later ModalResultChanged finds nothing to
    // quit.
    loops_.erase(&form);
}

void QtModalService::ModalResultChanged(TForm& form) {
    // Forms that are not waiting in WaitModal are ignored.
    auto it = loops_.find(&form);
    if (it != loops_.end()) it->second->quit();
}

}  // namespace tv
