#pragma once
// TfrmKLDialog: the base of the small modal dialogs a document form opens (the approval date,
// the options). It takes the form's broker and date style at creation, runs F2, F3 and F4 on
// the focused control (F2Action...; the look-up button sends the same request), moves on with
// Enter as Tab does (not in a memo or a grid), and offers what these dialogs share: the blank
// date template to type over, the server's date picker, the look-up window and code checks
// that fill boxes from the answer.
//
//   auto* dialog = Construct<TKLConfirmDateForm>(documentForm);   // the owner gives the broker
//   dialog->PickDate(dialog->edDate01);                           // "2024/03/05" in the box

#include <string>
#include <vector>

#include "forms/KLForm.h"

namespace tv {

class TBrokers;
class TControl;
class TEdit;

class TfrmKLDialog : public TKLForm {
public:
    explicit TfrmKLDialog(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TBrokers* Brokers = nullptr;
    int DateFormatType = 1;
    std::string DateSeparator = "/";

    // --- overridable operations, in slot order ---
    virtual void F2Action(Word& key, TWinControl* control);
    virtual void F3Action(Word& key, TWinControl* control);
    virtual void F4Action(Word& key, TWinControl* control);

    // "    /  /  " for style 1 and "/": blanks of the year (4, 2 for style 4, 3 for style 5),
    // month and day in the style's order.
    std::string EmptyDateText() const;
    static std::string EmptyDateText(int style, const std::string& separator);
    // The date picker from the box's date (today when it holds none); the answer in display form.
    void PickDate(TEdit* box);
    // The look-up window for the first box; the answer's first row fills the boxes (text boxes
    // and labels) in order. False when nothing came back.
    bool LookupInto(const std::vector<TControl*>& boxes, const std::string& name, const std::string& number,
                    const Variant& keys);
    // Checks the first box's code on the server; the record's values fill the following boxes.
    // An unknown code shows "000001" (severity "E", focus back) or "000004" ("W").
    bool CheckCodeInto(const std::vector<TControl*>& boxes, const std::string& severity, const Variant& keys,
                       const std::string& name, const std::string& number);
    // The control's caption, else the text of the label that names it (its buddy).
    std::string ControlCaption(TControl* control) const;

    void AfterConstruction() override;

    // --- published handlers ---
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);
    void FormShow(TObject* sender);

protected:
    void WndProc(TMessage& message) override;
    TWinControl* FocusedControl() const;
    // The box's text in display form for a "YYYYMMDD" text ("" when it is none).
    std::string DisplayDate(const std::string& ymd) const;
};

}  // namespace tv
