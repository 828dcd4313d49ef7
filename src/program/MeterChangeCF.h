#pragma once
// TfrmMeterChange: the meter change of one running-volume line: none, a rollover past the
// equipment's meter range, or a replacement with the old meter's final and the new meter's start
// reading. The program window writes the answer into the line, whose rules then set its end
// reading (and refuse what does not fit).
//
//   auto* d = Construct<TfrmMeterChange>(documentForm);
//   d->Prepare("2", 1210, 5, 0);
//   if (d->ShowModal() == mrOk) ... d->Code ("", "1", "2"), d->OldFinal, d->NewStart
//
// Keys: Alt+N/R/C choose, Enter moves on and confirms from the last box, Esc cancels.

#include <string>

#include "dialogs/KLDialogCF.h"

namespace tv {

class TButton;
class TLabel;
class TPanel;
class TRadioButton;

class TfrmMeterChange : public TfrmKLDialog {
public:
    explicit TfrmMeterChange(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel *Panel1 = nullptr, *Panel2 = nullptr;
    TRadioButton *rbNone = nullptr, *rbRollover = nullptr, *rbReplacement = nullptr;
    TLabel *lblRange = nullptr, *lblOldFinal = nullptr, *lblNewStart = nullptr;
    TEdit *edOldFinal = nullptr, *edNewStart = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;

    std::string Code;
    double OldFinal = 0, NewStart = 0;

    // The line's current change and readings, and the equipment's meter range.
    void Prepare(const std::string& code, double oldFinal, double newStart, double range);

    void btnOKClick(TObject* sender);
};

}  // namespace tv
