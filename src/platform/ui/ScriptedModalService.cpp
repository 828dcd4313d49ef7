/*
 * Answers dialogs and modal forms from a first-in, first-out queue of steps and records what is
 * shown. A step marked form answers only WaitModal, and an unmarked step answers only
 * MessageDialog. When the front step is of the wrong kind, or there is none, EScriptError is
 * thrown; steps are never skipped.
 */
#include "platform/ui/ScriptedModalService.h"

#include "platform/ui/Form.h"

namespace tv {

// A dialog step; its action stays empty and is not used.
void TScriptedModalService::Answer(int modalResult) { script_.push_back({false, modalResult, {}}); }

void TScriptedModalService::AnswerForm(std::function<void(TForm&)> action) {
    script_.push_back({true, mrNone, std::move(action)});
}

void TScriptedModalService::AnswerForm(int modalResult) {
    script_.push_back({true, modalResult, {}});
}

std::vector<MessageDialogRequest> TScriptedModalService::Dialogs() const {
    std::vector<MessageDialogRequest> out;
    for (const struct Shown& s : shown_)
        if (!s.isForm) out.push_back(s.dialog);
    return out;
}

void TScriptedModalService::Clear() {
    script_.clear();
    shown_.clear();
}

int TScriptedModalService::MessageDialog(const MessageDialogRequest& request) {
    struct Shown s;
    s.dialog = request.Completed();
    shown_.push_back(s);
    // The dialog is recorded before the check, so a failing test still shows which dialog came up.
    if (script_.empty() || script_.front().form)
        throw EScriptError("No scripted answer for the message dialog \"" + request.text + "\"");
    int result = script_.front().result;
    script_.pop_front();
    return result;
}

void TScriptedModalService::WaitModal(TForm& form) {
    struct Shown s;
    s.isForm = true;
    s.formClass = form.ClassName();
    s.formName = form.Name();
    // A form that is already closed is neither recorded nor given a step.
    if (form.ModalResult() != mrNone) return;
    shown_.push_back(s);
    if (script_.empty() || !script_.front().form) {
        // The form gets mrCancel before the throw, so it does not stay open without a result.
        form.SetModalResult(mrCancel);
        throw EScriptError("No scripted answer for the modal form " + form.ClassName());
    }
    // The step is moved out and popped before its action runs, so an action that opens another
    // dialog or form is answered by the next step.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.action)
        step.action(form);
    else
        form.SetModalResult(step.result);
    // A script that neither chose a result nor closed the form ends it as the close box would.
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
}

}  // namespace tv
