/*
 * Builds the colour filter window, with one check box per colour condition, and turns the ticked
 * conditions into a filter text. CreateColorQuery constructs the form and fills it.
 * ExecuteColorQuery refills the boxes from the conditions, shows the window modally and, on OK,
 * copies each box's tick back into its condition's Flag by index. The colour-manage switch enables
 * the box panel and clears every tick when turned off. It is stored as a user option on OK only
 * when it differs from its value at show time. ColorFilterCondition then combines the Flags with
 * the previous condition.
 */
#include "query/KlColorQBE.h"

#include <QFontMetrics>

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "res/KlColorQBE.h"

namespace tv {

namespace {
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterLanguageClasses();
    return true;
}
}  // namespace

// Each ticked Value is appended as " ( v ) or ", and the last three bytes, "or ", are cut off.
// Ticked A and B with last condition X give "(X) and ( ( A ) or  ( B ) )". X is not added when the
// joined text already contains the trimmed X. With nothing ticked, the untrimmed last condition is
// returned.
std::string ColorFilterCondition(const TColorConditions& conditions, const std::string& lastCondition) {
    std::string text;
    for (int i = 0; i < conditions.Count(); ++i) {
        const TColorCondition& c = conditions.Item(i);
        if (c.Flag) text += " ( " + c.Value + " ) or ";
    }
    if (text.size() >= 3) text.resize(text.size() - 3);
    if (Trim(text).empty()) return lastCondition;
    const std::string last = Trim(lastCondition);
    if (!last.empty() && text.find(last) == std::string::npos) text = "(" + last + ") and (" + text + ")";
    return text;
}

const TClassInfo& TColorQBEForm::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TColorQBEForm;
    static const TClassInfo info = ClassBuilder<T>("TColorQBEForm", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::KlColorQBE)
                                       .Field("pnlTop", &T::pnlTop)
                                       .Field("sbColor", &T::sbColor)
                                       .Field("chkColorManage", &T::chkColorManage)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Method("chkColorManageClick", &T::chkColorManageClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TColorQBEForm::TColorQBEForm(TComponent* owner) : TForm(owner) {}

void TColorQBEForm::AfterConstruction() {
    TForm::AfterConstruction();
    if (KlConverter) {
        KlConverter->ConvertForm(*this, "", true);
        TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Font());
    }
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
}

// Null for any index outside the current boxes.
TCheckBox* TColorQBEForm::Box(int index) const {
    return index >= 0 && index < static_cast<int>(boxes_.size()) ? boxes_[static_cast<std::size_t>(index)] : nullptr;
}

bool TColorQBEForm::Managed() const { return chkColorManage->Checked(); }

void TColorQBEForm::Fill(const TColorConditions& conditions) {
    // Boxes from an earlier fill are freed first, so Box indexes always match the conditions of
    // the latest fill.
    for (TCheckBox* b : boxes_) Free(b);
    boxes_.clear();
    const QFontMetrics metrics(sbColor->Widget()->font());
    for (int i = 0; i < conditions.Count(); ++i) {
        const TColorCondition& c = conditions.Item(i);
        auto* box = new TCheckBox(this);
        box->SetName("chkColor" + std::to_string(i));
        box->SetParent(sbColor);
        const std::string caption = KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(c.Msg))) : c.Msg;
        box->SetCaption(caption);
        // The width is the caption's pixel width plus three widths of '0' plus 24, capped at 260.
        // For example, a 100-pixel caption with 7-pixel digits gives 145.
        const int width = metrics.horizontalAdvance(box->Decode(caption)) + 3 * metrics.horizontalAdvance('0') + 24;
        // Boxes stack 20 pixels apart, starting 5 pixels from the top of the panel.
        box->SetBounds(20, i * 20 + 5, std::min(width, 260), 20);
        // The condition's own colours, when it has readable ones.
        std::int32_t bk = 0, fg = 0;
        // Colours are stored as text; a text that does not parse as an integer leaves the box's
        // default colour.
        if (TryStrToInt(Trim(c.BkColor), bk)) box->SetColor(static_cast<TColor>(bk));
        if (TryStrToInt(Trim(c.ColorX), fg)) box->Font()->SetColor(static_cast<TColor>(fg));
        box->SetChecked(c.Flag != 0);
        box->Show();
        boxes_.push_back(box);
    }
}

TColorQBEForm* TColorQBEForm::CreateColorQuery(TComponent* owner, const TColorConditions& conditions, bool managed) {
    // Sets the switch and the boxes, but not the panel's enabled state or the remembered value;
    // ExecuteColorQuery sets all three again and refills the boxes.
    auto* f = Construct<TColorQBEForm>(owner);
    f->chkColorManage->SetChecked(managed);
    f->Fill(conditions);
    return f;
}

bool TColorQBEForm::ExecuteColorQuery(bool managed, TColorConditions& conditions) {
    chkColorManage->SetChecked(managed);
    // This is the value btnOKClick compares with to decide whether the option is stored.
    remembered_ = managed;
    Fill(conditions);
    sbColor->SetEnabled(managed);
    SetActiveControl(chkColorManage);
    if (ShowModal() != mrOk) return false;
    // Only indexes present in both the conditions and the boxes are written; on cancel no Flag
    // changes.
    for (int i = 0; i < conditions.Count() && i < static_cast<int>(boxes_.size()); ++i)
        conditions.Item(i).Flag = boxes_[static_cast<std::size_t>(i)]->Checked() ? 1 : 0;
    return true;
}

void TColorQBEForm::chkColorManageClick(TObject*) {
    sbColor->SetEnabled(chkColorManage->Checked());
    // Turning the switch off clears every tick, so OK then leaves every Flag at 0 and
    // ColorFilterCondition returns the last condition alone.
    if (!chkColorManage->Checked())
        for (TCheckBox* b : boxes_) b->SetChecked(false);
}

void TColorQBEForm::btnOKClick(TObject*) {
    // Only a changed switch is stored. An exception from SetUserDefine is swallowed and the window
    // still closes with OK.
    if (Managed() != remembered_ && SetUserDefine) {
        try {
            SetUserDefine("InputSettings003/IsColorManage", Managed() ? "True" : "False");
        } catch (const std::exception&) {
        }
    }
    SetModalResult(mrOk);
}

void TColorQBEForm::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_ESCAPE && shift == TShiftState{}) {
        // Consumed so that no other control acts on Escape.
        key = 0;
        SetModalResult(mrCancel);
    }
}

}  // namespace tv
