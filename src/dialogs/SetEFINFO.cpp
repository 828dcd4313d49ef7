/*
 * Runs the dialog that asks for urgency and a responsible person before a document is sent to
 * sign. AskSignInfo builds it over the document form and calls Prepare, which resets urgency to
 * the first item and the person to the current user, then shows it modally. OK only sets the modal
 * result; FormCloseQuery then checks the person against lookup "KLBMA"/"01". On failure it cancels
 * the close; on success it fills Details. AskSignInfo copies Details out, frees the dialog and
 * reactivates the document window.
 */
#include "dialogs/SetEFINFO.h"

#include <QLabel>

#include "controls/ControlClasses.h"
#include "controls/F2Button.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "res/SetEFINFO.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// The custom control classes are registered as well, since the resource names the F2 button class.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterControlClasses();
    return true;
}

// Converts a UTF-8 literal to code page 936 text, the form the language lookup's default takes
// here.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

}  // namespace

const TClassInfo& TfrmSetEFINFO::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmSetEFINFO;
    static const TClassInfo info = ClassBuilder<T>("TfrmSetEFINFO", &TfrmKLDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::SetEFINFO)
                                       .Field("Panel1", &T::Panel1)
                                       .Field("Panel2", &T::Panel2)
                                       .Field("lbl01", &T::lbl01)
                                       .Field("lbl02", &T::lbl02)
                                       .Field("ed02", &T::ed02)
                                       .Field("F2Button1", &T::F2Button1)
                                       .Field("cbo01", &T::cbo01)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("FormCloseQuery", &T::FormCloseQuery)
                                       .Build();
    return info;
}

TfrmSetEFINFO::TfrmSetEFINFO(TComponent* owner) : TfrmKLDialog(owner) {}

// Each label is made the buddy of its input, so the label's accelerator moves focus to that
// control.
void TfrmSetEFINFO::AfterConstruction() {
    TfrmKLDialog::AfterConstruction();
    // The dialog names what it asks, not the document window it belongs to.
    SetCaption(GetLangText("TfrmSetEFINFO", "sCaption", true, GB("传送表单信息")));
    if (lbl02 && lbl02->Label() && ed02) lbl02->Label()->setBuddy(ed02->Widget());
    if (lbl01 && lbl01->Label() && cbo01) lbl01->Label()->setBuddy(cbo01->Widget());
}

// Details is cleared so a value from an earlier run cannot be returned, and focus starts in the
// person box.
void TfrmSetEFINFO::Prepare() {
    if (cbo01) cbo01->SetItemIndex(0);
    if (ed02) ed02->SetText(Brokers ? Brokers->UserID : std::string());
    Details = Variant();
    SetActiveControl(ed02);
}

// After the base handling, F2 in the person box opens the lookup filtered by its current text and
// fills the box with the choice.
void TfrmSetEFINFO::F2Action(Word& key, TWinControl* control) {
    TfrmKLDialog::F2Action(key, control);
    if (control == ed02 && ed02)
        LookupInto({ed02}, "KLBMA", "01", VarArrayOf({ed02->Text()}));
}

void TfrmSetEFINFO::btnOKClick(TObject*) { SetModalResult(mrOk); }

// checking_ prevents a second check from starting while the first may be showing messages. Only an
// OK close is checked; Cancel closes without one.
void TfrmSetEFINFO::FormCloseQuery(TObject*, bool& canClose) {
    if (ModalResult() != mrOk || checking_) return;
    checking_ = true;
    const std::string person = ed02 ? Trim(ed02->Text()) : std::string();
    bool ok = true;
    // An empty person gets message "000003", naming the person label's caption.
    if (person.empty()) {
        if (Brokers) Brokers->ShowCodedMessage("E", "000003", {lbl02 ? lbl02->Caption() : std::string()});
        ok = false;
    } else if (!CheckCodeInto({ed02}, "E", VarArrayOf({person}), "KLBMA", "01")) {
        ok = false;  // "000001" already shown
    }
    checking_ = false;
    // mrNone is set as well as canClose = false, so a later close without OK is not taken as
    // confirmed.
    if (!ok) {
        canClose = false;
        SetModalResult(mrNone);
        if (ed02 && ed02->CanFocus()) ed02->SetFocus();
        return;
    }
    // Item 0 becomes urgency 1, item 1 becomes 2, and so on; no selection (-1) also gives 1.
    const int index = cbo01 ? cbo01->ItemIndex() : 0;
    Details = VarArrayOf({Variant(static_cast<long long>(index < 0 ? 1 : index + 1)), Variant(person)});
}

// Returns true only for OK with an array in Details; otherwise details is left untouched.
bool AskSignInfo(TComponent* documentForm, Variant& details) {
    auto* dialog = Construct<TfrmSetEFINFO>(documentForm);
    dialog->Prepare();
    const bool ok = dialog->ShowModal() == mrOk && dialog->Details.IsArray();
    if (ok) details = dialog->Details;
    Free(dialog);
    // The keys go back to the document.
    if (auto* form = dynamic_cast<TForm*>(documentForm); form && form->Widget()) form->Widget()->activateWindow();
    return ok;
}

}  // namespace tv
