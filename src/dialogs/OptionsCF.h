#pragma once
// TfrmOptions: the user's options of the document windows, kept on the server per user (the
// counter service's GetUserDefine / SetUserDefine). Keep adding after a save and focusing the
// first page are for every program, colour rules and fuzzy input for this program, and the four
// number display settings travel as one XML text for every program. Only what the user changed
// is written; failures to read leave the defaults, failures to write are not shown.
//
//   auto* options = Construct<TfrmOptions>(documentForm);
//   if (options->ShowModal() == mrOk) form->KeepOnAdd = options->KeepOnAdd();
//   Free(options);

#include <map>
#include <string>
#include <vector>

#include "dialogs/KLDialogCF.h"

namespace tv {

class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TPageControl;
class TPanel;
class TTabSheet;

class TfrmOptions : public TfrmKLDialog {
public:
    explicit TfrmOptions(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPageControl* pgOptions = nullptr;
    TTabSheet *tbsGeneral = nullptr, *tbsDisplay = nullptr;
    TCheckBox *chkKeepOnAdd = nullptr, *chkFocusPageOne = nullptr, *chkColorManage = nullptr, *chkFastInput = nullptr,
              *chkNumberThousand = nullptr, *chkNumberAutoZero = nullptr, *chkMoneyThousand = nullptr,
              *chkMoneyAutoZero = nullptr;
    TListBox* lstCategory = nullptr;
    TPanel *pnlNumber = nullptr, *pnlMoney = nullptr;
    TLabel *lblNumberSample = nullptr, *lblMoneySample = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;

    bool KeepOnAdd() const;
    bool FocusPageOne() const;
    bool ColorManage() const;
    bool NumberThousand() const;
    bool NumberAutoZero() const;
    bool MoneyThousand() const;
    bool MoneyAutoZero() const;
    // The answers (or failures) of the writes of the last OK, for the log.
    const std::vector<std::string>& WriteAnswers() const noexcept { return answers_; }

    // The example patterns: "#,##0.00" with separator and zeros, "###0.##" without.
    static std::string AmountPattern(bool thousand, bool autoZero, int decimals);
    static std::string QuantityPattern(bool thousand, bool autoZero) { return AmountPattern(thousand, autoZero, 3); }

    // --- published handlers ---
    void FormShow(TObject* sender);
    void lstCategoryClick(TObject* sender);
    void NumberBoxClick(TObject* sender);
    void btnOKClick(TObject* sender);

private:
    std::vector<TCheckBox*> Boxes() const;
    int AmountDecimals() const;
    void ShowExamples();

    std::map<std::string, std::string> shownStates_;
    std::vector<std::string> answers_;
};

}  // namespace tv
