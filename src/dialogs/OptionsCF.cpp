/*
 * Backs the options dialog of the document windows. FormShow loads the eight boxes: the four
 * number settings come from one XML text read through GetUserDefine, and the other four from the
 * owner form's GetUserOption. It then records each box's shown state as "True" or "False".
 * btnOKClick compares the boxes with that record and writes back through the broker's
 * SetUserDefine only what differs, keeping each answer or error for WriteAnswers. The category
 * list switches between the number and money panels, and every switch or number-box click
 * refreshes both sample labels.
 */
#include "dialogs/OptionsCF.h"

#include "data/BaseCD.h"
#include "forms/BaseCF.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "res/OptionsCF.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Called once, from the static initialiser in StaticClass, so the UI control classes are
// registered before the class info that names them is built.
bool RegisterClasses() {
    RegisterUiClasses();
    return true;
}

// Sent in place of the broker's ProgramID when a setting applies to every program.
constexpr const char* kEveryProgram = "********************";
// The order matches the boxes array in FormShow, so index i pairs an element name with its
// checkbox.
constexpr const char* kNumberElements[] = {"QuantityFieldAutoZero", "QuantityFieldThousand", "MoneyFieldAutoZero",
                                           "MoneyFieldThousand"};

// The same two texts fill the shownStates_ record and the written values, so change detection
// compares strings.
const char* TrueFalse(bool v) { return v ? "True" : "False"; }

}  // namespace

// Built once; the field and method names must equal the names in the form resource so the loader
// can bind controls and handlers to these members.
const TClassInfo& TfrmOptions::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmOptions;
    static const TClassInfo info = ClassBuilder<T>("TfrmOptions", &TfrmKLDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::OptionsCF)
                                       .Field("pgOptions", &T::pgOptions)
                                       .Field("tbsGeneral", &T::tbsGeneral)
                                       .Field("tbsDisplay", &T::tbsDisplay)
                                       .Field("chkKeepOnAdd", &T::chkKeepOnAdd)
                                       .Field("chkFocusPageOne", &T::chkFocusPageOne)
                                       .Field("chkColorManage", &T::chkColorManage)
                                       .Field("chkFastInput", &T::chkFastInput)
                                       .Field("chkNumberThousand", &T::chkNumberThousand)
                                       .Field("chkNumberAutoZero", &T::chkNumberAutoZero)
                                       .Field("chkMoneyThousand", &T::chkMoneyThousand)
                                       .Field("chkMoneyAutoZero", &T::chkMoneyAutoZero)
                                       .Field("lstCategory", &T::lstCategory)
                                       .Field("pnlNumber", &T::pnlNumber)
                                       .Field("pnlMoney", &T::pnlMoney)
                                       .Field("lblNumberSample", &T::lblNumberSample)
                                       .Field("lblMoneySample", &T::lblMoneySample)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("FormShow", &T::FormShow)
                                       .Method("lstCategoryClick", &T::lstCategoryClick)
                                       .Method("NumberBoxClick", &T::NumberBoxClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Build();
    return info;
}

TfrmOptions::TfrmOptions(TComponent* owner) : TfrmKLDialog(owner) {}

// All eight boxes, used to record the shown states; an entry is null when the resource lacks that
// control.
std::vector<TCheckBox*> TfrmOptions::Boxes() const {
    return {chkKeepOnAdd,     chkFocusPageOne,   chkColorManage,   chkFastInput,
            chkNumberThousand, chkNumberAutoZero, chkMoneyThousand, chkMoneyAutoZero};
}

// A missing checkbox reads as unchecked.
bool TfrmOptions::KeepOnAdd() const { return chkKeepOnAdd && chkKeepOnAdd->Checked(); }
bool TfrmOptions::FocusPageOne() const { return chkFocusPageOne && chkFocusPageOne->Checked(); }
bool TfrmOptions::ColorManage() const { return chkColorManage && chkColorManage->Checked(); }
bool TfrmOptions::NumberThousand() const { return chkNumberThousand && chkNumberThousand->Checked(); }
bool TfrmOptions::NumberAutoZero() const { return chkNumberAutoZero && chkNumberAutoZero->Checked(); }
bool TfrmOptions::MoneyThousand() const { return chkMoneyThousand && chkMoneyThousand->Checked(); }
bool TfrmOptions::MoneyAutoZero() const { return chkMoneyAutoZero && chkMoneyAutoZero->Checked(); }

// With thousand and autoZero on and 2 decimals this gives "#,##0.00"; with both off, "###0.##". A
// negative decimal count is treated as 0.
std::string TfrmOptions::AmountPattern(bool thousand, bool autoZero, int decimals) {
    return Format("#%s##0.%s", {std::string(thousand ? "," : ""), std::string(std::max(0, decimals), autoZero ? '0' : '#')});
}

// Takes the currency code from the system value "sys003" and asks the owner form's data module for
// its money decimals. It falls back to 2 when there is no base form, data module or broker, when
// the code is empty, when the answer is negative, or when the lookup throws.
int TfrmOptions::AmountDecimals() const {
    auto* form = dynamic_cast<TfrmBase*>(Owner());
    TdmBase* dm = form ? form->BaseModule() : nullptr;
    if (!dm || !Brokers) return 2;
    try {
        const std::string currency = Trim(Brokers->GetSysValue("sys003"));
        const int n = currency.empty() ? -1 : dm->GetCurrencyDecimals(currency, cdtMoney);
        return n >= 0 ? n : 2;
    } catch (const std::exception&) {
        return 2;
    }
}

// Both samples format the same value, so only the pattern differs; quantities always use 3
// decimals through QuantityPattern.
void TfrmOptions::ShowExamples() {
    if (lblNumberSample)
        lblNumberSample->SetCaption(FormatFloat(QuantityPattern(NumberThousand(), NumberAutoZero()), 9999999.9));
    if (lblMoneySample)
        lblMoneySample->SetCaption(FormatFloat(AmountPattern(MoneyThousand(), MoneyAutoZero(), AmountDecimals()), 9999999.9));
}

// The order matters: defaults first, then saved values over them, then the panels and samples, and
// last the record of shown states.
void TfrmOptions::FormShow(TObject* sender) {
    TfrmKLDialog::FormShow(sender);
    if (pgOptions && tbsGeneral) pgOptions->SetActivePage(tbsGeneral);
    // With no category selected, lstCategoryClick would still show the number panel, but the list
    // would show no selection.
    if (lstCategory && lstCategory->ItemIndex() < 0) lstCategory->SetItemIndex(0);
    // The number settings: missing elements keep their default (on).
    for (TCheckBox* box : {chkNumberAutoZero, chkNumberThousand, chkMoneyAutoZero, chkMoneyThousand})
        if (box) box->SetChecked(true);
    // Only direct children of the root element are matched, by exact name. Unknown elements are
    // ignored, and any text other than "True" (in any letter case) unchecks the box.
    try {
        const std::string xml = Brokers ? Brokers->GetUserDefine("NumberFieldsSetting") : std::string();
        XmlDocument doc(936);
        if (!Trim(xml).empty() && doc.LoadXml(xml)) {
            TCheckBox* boxes[] = {chkNumberAutoZero, chkNumberThousand, chkMoneyAutoZero, chkMoneyThousand};
            const XmlNode root = doc.DocumentElement();
            if (root)
                for (const XmlNode& child : root.ChildNodes())
                    for (int i = 0; i < 4; ++i)
                        if (child.NodeType() == XmlNodeType::Element && child.NodeName() == kNumberElements[i] && boxes[i])
                            boxes[i]->SetChecked(SameText(Trim(child.Text()), "True"));
        }
    } catch (const std::exception&) {
        // Unreadable settings leave the defaults.
    }
    // These section/key pairs are the same ones btnOKClick writes as "section/key" paths.
    if (auto* form = dynamic_cast<TfrmBase*>(Owner())) {
        if (chkKeepOnAdd) chkKeepOnAdd->SetChecked(form->GetUserOption("InputSettings002", "IsKeepOnAdd", true));
        if (chkFocusPageOne) chkFocusPageOne->SetChecked(form->GetUserOption("InputSettings001", "IsFocusPageOne", true));
        if (chkColorManage) chkColorManage->SetChecked(form->GetUserOption("InputSettings003", "IsColorManage", false));
        if (chkFastInput) chkFastInput->SetChecked(form->GetUserOption("InputSettings004", "FastInputEnabled", true));
    }
    // Sets panel visibility and samples for the loaded boxes.
    lstCategoryClick(lstCategory);
    // Taken after all loading, so only the user's own clicks count as changes on OK.
    shownStates_.clear();
    for (TCheckBox* box : Boxes())
        if (box) shownStates_[box->Name()] = TrueFalse(box->Checked());
}

// Item 1 shows the money panel; any other index, including none (-1), shows the number panel.
void TfrmOptions::lstCategoryClick(TObject*) {
    const int index = lstCategory ? lstCategory->ItemIndex() : 0;
    if (pnlNumber) pnlNumber->SetVisible(index != 1);
    if (pnlMoney) pnlMoney->SetVisible(index == 1);
    ShowExamples();
}

void TfrmOptions::NumberBoxClick(TObject*) { ShowExamples(); }

// The modal result is set first, so the dialog closes with OK even when there is no broker to
// write to.
void TfrmOptions::btnOKClick(TObject*) {
    SetModalResult(mrOk);
    answers_.clear();
    if (!Brokers) return;
    // A null box never counts as changed. A box missing from the record compares against an empty
    // string, which TrueFalse never returns, so it counts as changed.
    const auto changed = [this](TCheckBox* box) {
        return box && shownStates_[box->Name()] != TrueFalse(box->Checked());
    };
    // Each write sends company, user, program (or kEveryProgram), path and value. A non-blank
    // answer or an exception's text is kept, and one failing write does not stop the others.
    const auto write = [this](const std::string& path, const std::string& value, bool everyProgram) {
        try {
            Variant answer;
            Brokers->CallServerProc("SetUserDefine",
                                    VarArrayOf({Brokers->CompanyID, Brokers->UserID,
                                                everyProgram ? std::string(kEveryProgram) : Brokers->ProgramID, path, value}),
                                    answer);
            if (!answer.IsBlank()) answers_.push_back(VarToStr(answer));
        } catch (const std::exception& e) {
            answers_.push_back(e.what());
        }
    };
    // Keep adding and first-page focus apply to every program; colour management and fast input
    // apply to this program only.
    if (changed(chkKeepOnAdd)) write("InputSettings002/IsKeepOnAdd", TrueFalse(KeepOnAdd()), true);
    if (changed(chkFocusPageOne)) write("InputSettings001/IsFocusPageOne", TrueFalse(FocusPageOne()), true);
    if (changed(chkColorManage)) write("InputSettings003/IsColorManage", TrueFalse(ColorManage()), false);
    if (changed(chkFastInput)) write("InputSettings004/FastInputEnabled", TrueFalse(chkFastInput->Checked()), false);
    // A change to any of the four number boxes rewrites the whole XML with all four values, under
    // path "." for every program; the element names are the ones FormShow reads.
    if (changed(chkNumberThousand) || changed(chkNumberAutoZero) || changed(chkMoneyThousand) || changed(chkMoneyAutoZero))
        write(".",
              Format("<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>%s</QuantityFieldAutoZero>  "
                     "<QuantityFieldThousand>%s</QuantityFieldThousand>  <MoneyFieldAutoZero>%s</MoneyFieldAutoZero>  "
                     "<MoneyFieldThousand>%s</MoneyFieldThousand></NumberFieldsSetting>",
                     {std::string(TrueFalse(NumberAutoZero())), std::string(TrueFalse(NumberThousand())),
                      std::string(TrueFalse(MoneyAutoZero())), std::string(TrueFalse(MoneyThousand()))}),
              true);
}

}  // namespace tv
