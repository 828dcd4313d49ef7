#pragma once
// TfrmSetEFINFO: before a document is sent to sign, the person responsible for the form and
// its urgency. The person box starts with the user and looks people up with F2 (or its
// button); confirming checks the person on the server and keeps the dialog open for an empty
// or unknown one.
//
//   Variant details;   // [urgency 1..3, person code]
//   if (AskSignInfo(documentForm, details)) ...

#include "dialogs/KLDialogCF.h"

namespace tv {

class TButton;
class TComboBox;
class TF2Button;
class TLabel;
class TPanel;

class TfrmSetEFINFO : public TfrmKLDialog {
public:
    explicit TfrmSetEFINFO(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel *Panel1 = nullptr, *Panel2 = nullptr;
    TLabel *lbl01 = nullptr, *lbl02 = nullptr;
    TEdit* ed02 = nullptr;
    TF2Button* F2Button1 = nullptr;
    TComboBox* cbo01 = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;

    // [urgency, person code] once confirmed.
    Variant Details;

    void AfterConstruction() override;
    void F2Action(Word& key, TWinControl* control) override;
    // Urgency "1.一般" and the user in the person box.
    void Prepare();

    void btnOKClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);

private:
    bool checking_ = false;
};

// Shows the dialog over the document form; true with details = [urgency, person] when confirmed.
bool AskSignInfo(TComponent* documentForm, Variant& details);

}  // namespace tv
