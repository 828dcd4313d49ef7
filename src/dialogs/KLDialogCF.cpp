/*
 * Provides the common base of the small modal dialogs that a document form opens. After
 * construction it takes the owner form's broker, date style, separator and code pages. The
 * form-level key handlers, and the WM_USER+10 to +12 messages, pass the focused control to the
 * F2/F3/F4 virtuals that subclasses override. Enter is made to act like Tab. The date helpers
 * build the blank template and the display text, and open the broker's date picker. The look-up
 * and code-check helpers send a request through the broker and spread the answer over a list of
 * boxes in order.
 */
#include "dialogs/KLDialogCF.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "data/RadicalCD.h"
#include "forms/RadicalCF.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/Memo.h"
#include "res/KLDialogCF.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// The text of a box or a label; false for other controls.
bool SetBoxText(TControl* c, const std::string& text) {
    if (auto* edit = dynamic_cast<TEdit*>(c)) {
        edit->SetText(text);
        return true;
    }
    if (auto* label = dynamic_cast<TLabel*>(c)) {
        label->SetCaption(text);
        return true;
    }
    return false;
}

// A blank variant gives "" instead of whatever VarToStr would make of it, so a missing column
// clears its box.
std::string ValueText(const Variant& v) { return v.IsBlank() ? std::string() : VarToStr(v); }

}  // namespace

const TClassInfo& TfrmKLDialog::StaticClass() {
    using T = TfrmKLDialog;
    static const TClassInfo info = ClassBuilder<T>("TfrmKLDialog", &TKLForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::KLDialogCF)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("FormKeyPress", &T::FormKeyPress)
                                       .Method("FormShow", &T::FormShow)
                                       .Build();
    return info;
}

TfrmKLDialog::TfrmKLDialog(TComponent* owner) : TKLForm(owner) {}

// When the owner is a TfrmRadical, the dialog copies its broker, date settings, code pages and
// caption. Any other owner leaves Brokers null, style 1 and "/". With no broker, PickDate does
// nothing, LookupInto returns false and CheckCodeInto returns true.
void TfrmKLDialog::AfterConstruction() {
    TKLForm::AfterConstruction();
    if (auto* form = dynamic_cast<TfrmRadical*>(Owner())) {
        Brokers = form->Brokers;
        if (form->DataModule) {
            DateFormatType = form->DataModule->DateFormatType;
            DateSeparator = form->DataModule->DateSeparator;
        }
        // The dialog speaks the document form's code pages.
        if (KlConverter && form->KlConverter) {
            // The owner's code page settings are applied before ConvertCodePageOnce runs, so that
            // call works with them.
            const TCodeConverter& c = *form->KlConverter;
            KlConverter->UseSettings(c.SystemCodePage(), c.UICodePage(), c.DBCodePage(), c.UIConvertMode(),
                                     c.DBConvertMode());
        }
        ConvertCodePageOnce();
        SetCaption(form->Caption());
    } else {
        ConvertCodePageOnce();
    }
}

// --- keys ---

TWinControl* TfrmKLDialog::FocusedControl() const {
    // Walks up from the focused widget to the first one that belongs to a control. That control is
    // returned only when it sits on this form; otherwise the result is null, with no fall-back to
    // ActiveControl.
    if (QWidget* w = QApplication::focusWidget())
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* c = dynamic_cast<TWinControl*>(FindControl(p))) return GetParentForm(c) == this ? c : nullptr;
    return ActiveControl();
}

// The default F2, F3 and F4 actions only focus the control; subclasses add their own work after
// calling these.
void TfrmKLDialog::F2Action(Word&, TWinControl* control) {
    if (control && control->CanFocus()) control->SetFocus();
}
void TfrmKLDialog::F3Action(Word&, TWinControl* control) {
    if (control && control->CanFocus()) control->SetFocus();
}
void TfrmKLDialog::F4Action(Word&, TWinControl* control) {
    if (control && control->CanFocus()) control->SetFocus();
}

void TfrmKLDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
    TWinControl* control = FocusedControl();
    if (key == VK_F2) F2Action(key, control);
    else if (key == VK_F3) F3Action(key, control);
    else if (key == VK_F4) F4Action(key, control);
}

void TfrmKLDialog::FormKeyPress(TObject*, char& key) {
    // Only Enter is handled. Memos and grids, or a control inside a grid, keep Enter for
    // themselves.
    if (key != '\r') return;
    TWinControl* control = FocusedControl();
    if (!control || dynamic_cast<TMemo*>(control) || IsGrid(control) || (control->Parent() && IsGrid(control->Parent())))
        return;
    // The key is swallowed so that Enter does not also reach the control or trigger a default
    // button.
    key = 0;
    QWidget* current = QApplication::focusWidget();
    if (!current) return;
    // The search follows the focus chain and stops on coming round to the current widget. It takes
    // the first widget that accepts Tab focus, is visible and enabled, and is in the same window,
    // so focus never leaves this dialog.
    for (QWidget* next = current->nextInFocusChain(); next && next != current; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            next->window() == current->window()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

void TfrmKLDialog::FormShow(TObject* sender) { TKLForm::FormShow(sender); }

void TfrmKLDialog::WndProc(TMessage& message) {
    // Messages outside WM_USER+10 to WM_USER+12 go to the base class unchanged.
    if (message.Msg < WM_USER + 10 || message.Msg > WM_USER + 12) {
        TKLForm::WndProc(message);
        return;
    }
    // The sender puts the control pointer in LParam.
    auto* control = reinterpret_cast<TWinControl*>(message.LParam);
    // The offset from WM_USER+10 is added to VK_F2, so +11 gives VK_F3 and +12 gives VK_F4,
    // because the F-key codes are consecutive.
    Word key = static_cast<Word>(VK_F2 + (message.Msg - (WM_USER + 10)));
    if (message.Msg == WM_USER + 10) F2Action(key, control);
    else if (message.Msg == WM_USER + 11) F3Action(key, control);
    else F4Action(key, control);
}

// --- dates ---

std::string TfrmKLDialog::EmptyDateText(int style, const std::string& separator) {
    // The year is 4 blanks, except 2 for style 4 and 3 for style 5.
    const std::string year(style == 4 ? 2 : style == 5 ? 3 : 4, ' ');
    const std::string two(2, ' ');
    // Styles 2 and 3 put the year last; for example, style 2 with "-" gives "  -  -    ", while
    // every other style gives the year first, as in "    /  /  ".
    if (style == 2 || style == 3) return two + separator + two + separator + year;
    return year + separator + two + separator + two;
}

std::string TfrmKLDialog::EmptyDateText() const { return EmptyDateText(DateFormatType, DateSeparator); }

std::string TfrmKLDialog::DisplayDate(const std::string& ymd) const {
    // A blank or non-existent date gives "", so callers can use the result directly as box text.
    if (Trim(ymd).empty() || !IsValidYMD(Trim(ymd))) return {};
    return FormatDateStyle(DateFormatType, DateSeparator, DateFromYMD(Trim(ymd)));
}

void TfrmKLDialog::PickDate(TEdit* box) {
    if (!box || !Brokers) return;
    std::string ymd = ConvertDateToYMD(box->Text(), DateFormatType, DateSeparator);
    // A blank box, a "0" result or an invalid date starts the picker on today.
    if (Trim(box->Text()).empty() || ymd == "0" || !IsValidYMD(ymd)) ymd = FormatDateTime("yyyymmdd", Date());
    std::string answer;
    try {
        // The flag passed to the picker is true for date styles above 3.
        answer = Trim(Brokers->PickDate(DateFormatType > 3, ymd));
    } catch (const std::exception& e) {
        // A failing picker is only logged, so the answer stays empty and the box keeps its text.
        WriteAlertLog("KLDialogCF", e.what(), "D");
    }
    if (!answer.empty() && IsValidYMD(answer)) box->SetText(DisplayDate(answer));
    // Brings the dialog back to the front after the picker window.
    BringToFront();
}

// --- look-ups and code checks ---

bool TfrmKLDialog::LookupInto(const std::vector<TControl*>& boxes, const std::string& name, const std::string& number,
                              const Variant& keys) {
    // The first box supplies the starting text and must exist; with no broker, nothing is looked
    // up.
    if (boxes.empty() || !boxes.front() || !Brokers) return false;
    std::string current;
    if (auto* edit = dynamic_cast<TEdit*>(boxes.front())) current = edit->Text();
    Variant answer;
    Brokers->OpenLookup(name, number, keys, false, current, Handle(), false, "", "", "", answer);
    if (KlConverter) answer = KlConverter->ToDisplay(answer);
    BringToFront();
    // An answer that is not an array, or has no rows, means the user picked nothing.
    if (!answer.IsArray() || answer.HighBound(1) < answer.LowBound(1)) return false;
    const Variant row = answer[answer.LowBound(1)];
    if (!row.IsArray()) return false;
    std::size_t i = 0;
    // The columns of the first row fill the boxes in order until either the columns or the boxes
    // run out. Boxes that are neither edits nor labels are skipped but still use up a column.
    for (int k = row.LowBound(1); k <= row.HighBound(1) && i < boxes.size(); ++k, ++i) SetBoxText(boxes[i], ValueText(row[k]));
    return true;
}

bool TfrmKLDialog::CheckCodeInto(const std::vector<TControl*>& boxes, const std::string& severity, const Variant& keys,
                                 const std::string& name, const std::string& number) {
    auto* box = boxes.empty() ? nullptr : dynamic_cast<TEdit*>(boxes.front());
    // There is nothing to check with no box, an empty code or no broker, and that counts as
    // passing.
    if (!box || box->Text().empty() || !Brokers) return true;
    Variant parameters = keys;
    // Blank keys, or a scalar of blanks, mean the box text is sent alone in a one-element array;
    // any other scalar is wrapped in an array, and an array is sent as it is.
    if (parameters.IsBlank() || (!parameters.IsArray() && Trim(VarToStr(parameters)).empty()))
        parameters = VarArrayOf({box->Text()});
    else if (!parameters.IsArray())
        parameters = VarArrayOf({parameters});
    Variant values;
    const bool found = Brokers->CheckValue(name, number, parameters, values);
    if (!found) {
        if (severity == "E") {
            Brokers->ShowCodedMessage("E", "000001", {ControlCaption(box)});
            if (box->CanFocus()) box->SetFocus();
        } else if (severity == "W") {
            Brokers->ShowCodedMessage("W", "000004", {ControlCaption(box)});
        }
        // An unknown code returns false whatever the severity; severities other than "E" and "W"
        // show nothing.
        return false;
    }
    if (KlConverter) values = KlConverter->ToDisplay(values);
    if (values.IsArray()) {
        std::size_t i = 1;
        // The returned values start at the second box, because the first holds the code itself.
        for (int k = values.LowBound(1); k <= values.HighBound(1) && i < boxes.size(); ++k, ++i)
            SetBoxText(boxes[i], ValueText(values[k]));
    }
    return true;
}

std::string TfrmKLDialog::ControlCaption(TControl* control) const {
    if (!control) return {};
    // The control's own Caption is used when it has one and it is not empty.
    if (IsPublishedProp(control, "Caption")) {
        const std::string own = GetStrProp(control, "Caption");
        if (!own.empty()) return own;
    }
    // Otherwise the label whose buddy widget is this control gives the text; with neither, the
    // result is "".
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Components(i)); label && label->Label() &&
                                                                label->Label()->buddy() == control->Widget())
            return label->Caption();
    return {};
}

}  // namespace tv
