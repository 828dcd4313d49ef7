#pragma once
// The modal service for tests: answers dialogs and modal forms from a script, in order, and
// records everything that was shown, without a display loop.
//
//   TScriptedModalService modal;
//   ScopedModalService use(modal);
//   modal.Answer(mrCancel);                                  // the next message dialog
//   modal.AnswerForm([](TForm& f) { f.SetModalResult(mrOk); });  // the next modal form
//   ... code under test ...
//   EXPECT_EQ(modal.Shown()[0].dialog.text, "...");
//
// Showing something the script has no answer for raises EScriptError, so an unexpected dialog
// fails the test instead of hanging it.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/ui/ModalService.h"

namespace tv {

TV_DECLARE_EXCEPTION(EScriptError, Exception)

class TScriptedModalService : public IModalService {
public:
    struct Shown {
        bool isForm = false;
        MessageDialogRequest dialog;  // completed with the standard captions
        std::string formClass;
        std::string formName;
    };

    void Answer(int modalResult);                         // next message dialog
    void AnswerForm(std::function<void(TForm&)> action);  // next modal form
    void AnswerForm(int modalResult);

    const std::vector<Shown>& Shown() const noexcept { return shown_; }
    std::vector<MessageDialogRequest> Dialogs() const;
    std::size_t Pending() const noexcept { return script_.size(); }
    void Clear();

    int MessageDialog(const MessageDialogRequest& request) override;
    void WaitModal(TForm& form) override;

private:
    struct Step {
        bool form = false;
        int result = mrNone;
        std::function<void(TForm&)> action;
    };
    std::deque<Step> script_;
    std::vector<struct Shown> shown_;
};

}  // namespace tv
