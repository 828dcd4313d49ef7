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
// The window takes its captions from the language package TfrmShowStatus.Lng of the user's
// language when there is one.

#include <string>

#include "platform/ui/Form.h"

namespace tv {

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
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // Caption and label become text (a program text, converted for display here); a range of
    // 0 to 0 hides the bar. The window shows without blocking and is painted at once.
    void ShowStatus(const std::string& text, int minimum, int maximum);
    // The same for a text already in the user-interface code page (a language package's).
    void ShowDisplayStatus(const std::string& text, int minimum, int maximum);
    void StepStatus();
    void CloseStatus();

    void AfterConstruction() override;

private:
    void Present(const std::string& text, int minimum, int maximum);
};

}  // namespace tv
