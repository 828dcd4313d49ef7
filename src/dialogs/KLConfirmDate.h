#pragma once
// TKLConfirmDateForm: the approval date. One box in the document form's date style, typed
// over its blank template (digits replace blanks and jump the separators, Backspace blanks the
// digit before the cursor, "$" puts today), F2 or the look-up button for the server's date
// picker. Leaving the box with a date that does not exist shows "000005"; OK without a
// readable, existing date shows "000003" (or "000005") and keeps the dialog open.
//
//   dialog->PrepareConfirmDate(sys025, field->AsString(), field->DisplayLabel());
//   if (dialog->ShowModal() == mrOk) date = dialog->ConfirmDate;   // "YYYYMMDD"

#include <string>

#include "dialogs/KLDialogCF.h"

namespace tv {

class TButton;
class TF2Button;
class TLabel;
class TPanel;

class TKLConfirmDateForm : public TfrmKLDialog {
public:
    explicit TKLConfirmDateForm(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel *Panel1 = nullptr, *Panel2 = nullptr;
    TLabel* lbl01 = nullptr;
    TEdit* edDate01 = nullptr;
    TF2Button* btn01 = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;

    // "YYYYMMDD", or "0" when the box holds no readable date.
    std::string ConfirmDate;

    // mode "1": today; otherwise date ("YYYYMMDD", the document's approval date). caption is
    // that field's label. False when the dialog cannot ask (no box).
    bool PrepareConfirmDate(const std::string& mode, const std::string& date, const std::string& caption);

    void F2Action(Word& key, TWinControl* control) override;

    // --- published handlers ---
    void edDate01KeyPress(TObject* sender, char& key);
    void edDate01KeyDown(TObject* sender, Word& key, TShiftState shift);
    void edDate01Exit(TObject* sender);
    void btnOKClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);

private:
    // The box's date as "YYYYMMDD"; "0" when unreadable, "" for a blank box.
    std::string BoxDate() const;
    bool checking_ = false;
};

}  // namespace tv
