/*
 * Runs a modal dialog that asks for an approval date in a single text box. PrepareConfirmDate
 * fills the box, label and buttons before the dialog is shown. The key handlers then keep the box
 * on its blank template, so each digit lands in its own column. Leaving the box, and closing with
 * OK, both check the date through BoxDate. The checking_ flag stops the focus changes caused by
 * message boxes from starting a second check while one is already open. After OK, ConfirmDate
 * holds "YYYYMMDD", or "0" when the box was blank.
 */
#include "dialogs/KLConfirmDate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "controls/ControlClasses.h"
#include "controls/F2Button.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "res/KLConfirmDate.h"
#include "runtime/LibStrs.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Registers the UI and control classes that the form resource refers to. StaticClass calls it
// through a function-local static, so it runs once and before the class info is built.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterControlClasses();
    return true;
}

// Turns a UTF-8 literal into code page 936 text; in this file it only supplies the fallback
// wording when GetLangText has no translation.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

}  // namespace

const TClassInfo& TKLConfirmDateForm::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TKLConfirmDateForm;
    // Maps the names used in the form resource to the fields and handler methods, so loading the
    // resource fills the control pointers and wires the events.
    static const TClassInfo info = ClassBuilder<T>("TKLConfirmDateForm", &TfrmKLDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::KLConfirmDate)
                                       .Field("Panel1", &T::Panel1)
                                       .Field("Panel2", &T::Panel2)
                                       .Field("lbl01", &T::lbl01)
                                       .Field("edDate01", &T::edDate01)
                                       .Field("btn01", &T::btn01)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("edDate01KeyPress", &T::edDate01KeyPress)
                                       .Method("edDate01KeyDown", &T::edDate01KeyDown)
                                       .Method("edDate01Exit", &T::edDate01Exit)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("FormCloseQuery", &T::FormCloseQuery)
                                       .Build();
    return info;
}

TKLConfirmDateForm::TKLConfirmDateForm(TComponent* owner) : TfrmKLDialog(owner) {}

bool TKLConfirmDateForm::PrepareConfirmDate(const std::string& mode, const std::string& date,
                                            const std::string& caption) {
    // Without the box or its label the dialog has nothing to ask with, so the caller gets false
    // and nothing is changed.
    if (!edDate01 || !lbl01) return false;
    const std::string today = FormatDateTime("yyyymmdd", Date());
    // Mode "1" starts from today, and any other mode starts from the given date. DisplayDate gives
    // "" for a blank or non-existent date, so the box then starts empty and KeyPress puts the
    // blank template in on the first key.
    edDate01->SetText(DisplayDate(Trim(mode) == "1" ? today : Trim(date)));
    const std::string confirm = GetLangText("TKLConfirmDateForm", "sConfirm", true, GB("审核"));
    // A field label without the confirm word becomes that word followed by the label. A label that
    // already contains it is replaced by the generic confirm-date text, so the word is not shown
    // twice.
    lbl01->SetCaption(caption.find(confirm) == std::string::npos
                          ? confirm + caption
                          : GetLangText("TKLConfirmDateForm", "sConfirmDate", true, GB("审核日期")));
    if (lbl01->Label()) lbl01->Label()->setBuddy(edDate01->Widget());
    // The box sits 5 pixels right of the label and 3 pixels above its top; the look-up button goes
    // 2 pixels right of the box on the same top.
    edDate01->SetLeft(lbl01->Left() + lbl01->Width() + 5);
    edDate01->SetTop(lbl01->Top() - 3);
    if (btn01) {
        btn01->SetLeft(edDate01->Left() + edDate01->Width() + 2);
        btn01->SetTop(edDate01->Top());
    }
    if (btnOK) btnOK->SetCaption(GetLangText("TKLConfirmDateForm", "btnOK", true, GB("确定")));
    if (btnCancel) btnCancel->SetCaption(GetLangText("TKLConfirmDateForm", "btnCancel", true, GB("取消")));
    // Cleared so that after Cancel the caller finds an empty string, not a date from an earlier
    // run.
    ConfirmDate.clear();
    SetActiveControl(edDate01);
    return true;
}

std::string TKLConfirmDateForm::BoxDate() const {
    const std::string text = edDate01 ? edDate01->Text() : std::string();
    std::string digits = text;
    // Only the separator's first character is removed, which matches the single character KeyPress
    // skips over. For example, "    /  /  " becomes eight blanks, which counts as a blank box and
    // gives "".
    if (!DateSeparator.empty()) digits = StringReplaceAll(digits, DateSeparator.substr(0, 1), "");
    if (Trim(digits).empty()) return {};
    return ConvertDateToYMD(text, DateFormatType, DateSeparator);
}

// --- typing over the template ---

void TKLConfirmDateForm::edDate01KeyPress(TObject*, char& key) {
    const char typed = key;
    // Because the key is swallowed, every change below is built on a copy of the text and written
    // back whole with SetText.
    key = 0;  // the box never inserts by itself
    QLineEdit* line = edDate01->Edit();
    std::string text = edDate01->Text();
    int pos = line ? line->cursorPosition() : 0;
    // A blank box gets the template first. A digit then starts at column 0, whatever the cursor
    // position was.
    if (Trim(text).empty()) {
        text = EmptyDateText();
        pos = std::min<int>(pos, static_cast<int>(text.size()));
        if (typed >= '0' && typed <= '9') pos = 0;
    }
    const char sep = DateSeparator.empty() ? '\0' : DateSeparator[0];
    const int size = static_cast<int>(text.size());
    // "$" replaces the whole text with today in display form and puts the cursor at its end.
    if (typed == '$') {
        text = DisplayDate(FormatDateTime("yyyymmdd", Date()));
        pos = static_cast<int>(text.size());
    } else if (typed == '\b') {
        if (pos <= 0) return;
        if (text[pos - 1] != sep) text[pos - 1] = ' ';
        --pos;
    } else if (typed >= '0' && typed <= '9') {
        if (pos >= size) return;
        if (text[pos] != sep) {
            text[pos] = typed;
            ++pos;
        } else if (pos + 1 < size) {
            text[pos + 1] = typed;
            pos += 2;
        } else {
            return;
        }
    } else {
        return;
    }
    // The text never changes length, so the separators stay in their columns.
    edDate01->SetText(text);
    if (line) line->setCursorPosition(pos);
}

void TKLConfirmDateForm::edDate01KeyDown(TObject*, Word& key, TShiftState) {
    // Delete would shift the digits out of their columns.
    if (key == VK_DELETE) key = 0;
}

void TKLConfirmDateForm::edDate01Exit(TObject*) {
    // A message box shown below moves the focus, which calls this handler again; the flag keeps
    // that second call from showing another message.
    if (checking_) return;
    // Moving to Cancel skips the check, so the user can leave a wrong date and close.
    if (QWidget* next = QApplication::focusWidget(); next && btnCancel && next == btnCancel->Widget()) return;
    const std::string ymd = BoxDate();
    // A blank box passes here; only OK insists on a date.
    if (ymd.empty() || IsValidYMD(ymd)) return;
    checking_ = true;
    if (Brokers) Brokers->ShowCodedMessage("E", "000005");
    if (edDate01->CanFocus()) edDate01->SetFocus();
    checking_ = false;
}

void TKLConfirmDateForm::F2Action(Word& key, TWinControl* control) {
    TfrmKLDialog::F2Action(key, control);
    // The base class focuses the box first; the date picker is then opened only for the date box.
    if (control == edDate01) PickDate(edDate01);
}

// --- confirming ---

void TKLConfirmDateForm::btnOKClick(TObject*) {
    // A blank box becomes "0" here; FormCloseQuery makes the final check before the dialog closes.
    ConfirmDate = BoxDate();
    if (ConfirmDate.empty()) ConfirmDate = "0";
    SetModalResult(mrOk);
}

void TKLConfirmDateForm::FormCloseQuery(TObject*, bool& canClose) {
    // Only a close with OK is checked; Cancel and the window's close button pass unchanged.
    if (ModalResult() != mrOk) return;
    ConfirmDate = BoxDate();
    if (ConfirmDate.empty()) ConfirmDate = "0";
    if (ConfirmDate != "0" && IsValidYMD(ConfirmDate)) return;
    // Nothing readable, or a day that does not exist (30 February): the dialog stays.
    canClose = false;
    checking_ = true;
    if (Brokers) {
        // "000003" takes the label caption as its parameter, while "000005" is shown for a date
        // that cannot exist.
        if (ConfirmDate == "0") Brokers->ShowCodedMessage("E", "000003", {lbl01 ? lbl01->Caption() : std::string()});
        else Brokers->ShowCodedMessage("E", "000005");
    }
    // Resetting the result keeps the modal loop running, so the box can be corrected.
    SetModalResult(mrNone);
    if (edDate01->CanFocus()) edDate01->SetFocus();
    checking_ = false;
}

}  // namespace tv
