#pragma once
// TfrmShowStatus: the small window that shows the progress of a long task on the user-interface
// thread. The caller creates it, shows it with a text and a range, steps it once per item and
// closes it; it never blocks the caller.
//
//   auto* status = Construct<TfrmShowStatus>(nullptr);
//   status->ShowStatus("查询结果转 Excel 文件进度", 0, count);   // a program text in GB
//   for (...) status->StepStatus();
//   status->CloseStatus();
//   Free(status);
//
// A task that may stop halfway offers the cancel button (AllowCancel before ShowStatus): the
// window then blocks input to the other windows, takes Esc or a click on the button between
// steps, and the task asks Cancelled() before each item.
//
// The window takes its captions from the language package TfrmShowStatus.Lng of the user's
// language when there is one.

#include <QElapsedTimer>
#include <string>

#include "platform/ui/Form.h"

namespace tv {

class TButton;
class TCodeConverter;
class TGauge;
class TKlLangController;
class TLabel;
class TPanel;

class TfrmShowStatus : public TForm {
public:
    explicit TfrmShowStatus(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel* Bevel1 = nullptr;
    TLabel* Label1 = nullptr;
    TGauge* StatusBar = nullptr;
    TButton* btnCancel = nullptr;
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // Caption and label become text (a program text, converted for display here); a range of
    // 0 to 0 hides the bar. The window shows without blocking and is painted at once.
    void ShowStatus(const std::string& text, int minimum, int maximum);
    // The same for a text already in the user-interface code page (a language package's).
    void ShowDisplayStatus(const std::string& text, int minimum, int maximum);
    void StepStatus();
    void CloseStatus();
    // Offers the cancel button from the next ShowStatus on.
    void AllowCancel(bool allow) { cancellable_ = allow; }
    bool Cancelled() const noexcept { return cancelled_; }

    void btnCancelClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

    void AfterConstruction() override;

private:
    void Present(const std::string& text, int minimum, int maximum);

    bool cancellable_ = false;
    bool cancelled_ = false;
    std::string cancelCaption_;
    QElapsedTimer sinceEvents_;  // as the resource or the language package has it
};

}  // namespace tv
