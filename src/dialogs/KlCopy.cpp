/*
 * Runs the two-step copy dialog. AfterConstruction finds the eight numbered row controls by name
 * and starts on the source page. SetUpRows fills one row per key field from the data set and binds
 * the destination boxes to the data source. Next first gathers the source keys and lets LoadSource
 * load that document, then shows the destination page. A second Next gathers both sets and closes
 * with OK. ExecuteCopy builds the dialog, runs it, copies the gathered values out, and frees the
 * dialog on every return path.
 */
#include "dialogs/KlCopy.h"

#include "controls/ControlClasses.h"
#include "controls/F2Button.h"
#include "language/CodeConverter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSet.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiClasses.h"
#include "res/KlCopy.h"

namespace tv {

namespace {

// Registers the UI and control classes named in the resource, once, through the static in
// StaticClass.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterControlClasses();
    return true;
}

// Converts a UTF-8 literal to code page 936; here it only gives fallback wording.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }

}  // namespace

const TClassInfo& TfrmCopy::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmCopy;
    static const TClassInfo info = ClassBuilder<T>("TfrmCopy", &TfrmKLDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::KlCopy)
                                       .Field("pgCopy", &T::pgCopy)
                                       .Field("tbsSource", &T::tbsSource)
                                       .Field("tbsDest", &T::tbsDest)
                                       .Field("gbSource", &T::gbSource)
                                       .Field("gbDest", &T::gbDest)
                                       .Field("pnlButtons", &T::pnlButtons)
                                       .Field("btnPrev", &T::btnPrev)
                                       .Field("btnNext", &T::btnNext)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("btnNextClick", &T::btnNextClick)
                                       .Method("btnPrevClick", &T::btnPrevClick)
                                       .Build();
    return info;
}

TfrmCopy::TfrmCopy(TComponent* owner) : TfrmKLDialog(owner) {}

void TfrmCopy::AfterConstruction() {
    TfrmKLDialog::AfterConstruction();
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i + 1);
        // The row controls are found by their numbered names, "lblSource1" to "lblSource8" and so
        // on. A missing control leaves its slot null, and that row then skips it.
        lblSource[i] = dynamic_cast<TLabel*>(FindComponent("lblSource" + n));
        lblDest[i] = dynamic_cast<TLabel*>(FindComponent("lblDest" + n));
        edSource[i] = dynamic_cast<TEdit*>(FindComponent("edSource" + n));
        edDest[i] = dynamic_cast<TDBEdit*>(FindComponent("edDest" + n));
        btnDest[i] = dynamic_cast<TF2Button*>(FindComponent("btnDest" + n));
        // Both boxes of each row share CopyKeyDown, so Up and Down move between rows on either
        // page.
        for (TWinControl* box : {static_cast<TWinControl*>(edSource[i]), static_cast<TWinControl*>(edDest[i])})
            if (box) box->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { CopyKeyDown(s, k, sh); };
    }
    ShowPageOf(false);
}

bool TfrmCopy::SetUpRows(TDataSet& ds, TComponent* dataSource, const std::string& keyFields,
                         const std::vector<std::string>& shownKeys) {
    // Key names are split on commas, trimmed, and blanks dropped; for example, "CompNo, ,DocNo"
    // gives two rows. Keys past the eighth are ignored.
    std::vector<std::string> keys;
    for (const std::string& raw : SplitString(keyFields, ','))
        if (!Trim(raw).empty()) keys.push_back(Trim(raw));
    // rows_ counts the rows that are set up; Collect and CopyKeyDown look only at these.
    rows_ = 0;
    for (std::size_t i = 0; i < keys.size() && i < static_cast<std::size_t>(kRows); ++i) {
        if (edDest[i]) {
            // Each destination box is bound to its field before the field is checked. When a field
            // is missing, that box stays bound but hidden.
            edDest[i]->DataLink().SetDataSourceComponent(dataSource);
            edDest[i]->DataLink().SetFieldName(keys[i]);
        }
        TField* f = ds.FindField(keys[i]);
        if (!f) {
            MessageDialogRequest r;
            r.text = GetLangText("TfrmCopy", "sCopyError", false, "Error happend in KlCopy");
            r.type = mtError;
            r.buttons = Buttons({mbOK});
            r.caption = Caption();
            ModalService().MessageDialog(r);
            return false;
        }
        const int row = static_cast<int>(i);
        if (lblSource[row]) lblSource[row]->SetCaption(f->DisplayLabel());
        if (lblDest[row]) lblDest[row]->SetCaption(f->DisplayLabel());
        // shownKeys, where given, replace the record's values one for one; any keys beyond their
        // count still use the current field value.
        const std::string value = i < shownKeys.size() ? shownKeys[i] : f->AsString();
        // The value is shown in the display code page; Collect converts it back on the way out.
        if (edSource[row]) edSource[row]->SetText(KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(value))) : value);
        for (TControl* c : {static_cast<TControl*>(lblSource[row]), static_cast<TControl*>(edSource[row]),
                            static_cast<TControl*>(lblDest[row]), static_cast<TControl*>(edDest[row])})
            if (c) c->SetVisible(true);
        // The look-up button is shown on every row but the last; with only one key, it is shown on
        // that row too. With three keys, for example, rows 1 and 2 get one.
        if (btnDest[row]) btnDest[row]->SetVisible(keys.size() == 1 || i + 1 < keys.size());
        rows_ = row + 1;
    }
    return true;
}

bool TfrmCopy::OnDestinationPage() const { return pgCopy && pgCopy->ActivePage() == tbsDest; }

void TfrmCopy::ShowPageOf(bool destination) {
    if (pgCopy) pgCopy->SetActivePage(destination ? tbsDest : tbsSource);
    // Prev is hidden on both pages; the focus then goes to the first box of the page shown.
    if (btnPrev) btnPrev->SetVisible(false);
    TWinControl* first = destination ? static_cast<TWinControl*>(edDest[0]) : static_cast<TWinControl*>(edSource[0]);
    if (first && first->CanFocus()) first->SetFocus();
}

bool TfrmCopy::Collect(bool destination) {
    std::vector<std::string> from, to;
    // Box texts are turned back into the data code page before they are returned.
    auto data = [this](const std::string& text) {
        return KlConverter ? VarToStr(KlConverter->FromDisplay(Variant(text))) : text;
    };
    for (int i = 0; i < rows_; ++i) {
        // Hidden or missing source boxes are skipped, so only the rows set up are gathered.
        if (!edSource[i] || !edSource[i]->Visible()) continue;
        const std::string source = edSource[i]->Text();
        const std::string dest = destination && edDest[i] ? edDest[i]->Text() : std::string();
        // On the destination step a row counts as empty when either its source or its destination
        // box is blank.
        const bool empty = Trim(source).empty() || (destination && Trim(dest).empty());
        if (empty && !AllowEmpty) {
            MessageDialogRequest r;
            // The message is built from the destination label's caption, even when it is the
            // source box that is empty.
            r.text = (lblDest[i] ? lblDest[i]->Caption() : std::string()) +
                     GetLangText("TfrmCopy", "sNotEmpty", true, GB(" 不可空白 !"));
            r.type = mtError;
            r.buttons = Buttons({mbOK});
            r.caption = Caption();
            ModalService().MessageDialog(r);
            TWinControl* box = destination && !Trim(source).empty() ? static_cast<TWinControl*>(edDest[i])
                                                                     : static_cast<TWinControl*>(edSource[i]);
            // On the destination step the focus always goes to the destination box.
            if (destination) box = edDest[i];
            if (box && box->CanFocus()) box->SetFocus();
            return false;
        }
        from.push_back(data(source));
        if (destination) to.push_back(data(dest));
    }
    // The stored lists are replaced only when every row passed; the destination step also gathers
    // the source texts again.
    SourceValues = std::move(from);
    if (destination) DestValues = std::move(to);
    return true;
}

void TfrmCopy::btnNextClick(TObject*) {
    // The second Next only checks and gathers; it does not call LoadSource again.
    if (OnDestinationPage()) {
        // The source is loaded once; this step only checks the new keys.
        if (Collect(true)) SetModalResult(mrOk);
        return;
    }
    if (!Collect(false)) return;
    // When LoadSource fails, the dialog stays on step one with the source keys already stored.
    if (LoadSource && !LoadSource(SourceValues)) return;
    ShowPageOf(true);
}

void TfrmCopy::btnPrevClick(TObject*) { ShowPageOf(false); }

void TfrmCopy::CopyKeyDown(TObject* sender, Word& key, TShiftState shift) {
    // Only plain Up and Down are handled; any modifier key or other key is left to the box.
    if (shift != TShiftState{} || (key != VK_UP && key != VK_DOWN)) return;
    const bool destination = OnDestinationPage();
    std::vector<TWinControl*> boxes;
    for (int i = 0; i < rows_; ++i) {
        TWinControl* box = destination ? static_cast<TWinControl*>(edDest[i]) : static_cast<TWinControl*>(edSource[i]);
        if (box && box->Visible()) boxes.push_back(box);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i] == sender) {
            // Movement wraps around: with three boxes, Down from the last goes to the first, and
            // Up from the first gives (0+3-1)%3 = 2, the last.
            const std::size_t next = key == VK_DOWN ? (i + 1) % boxes.size() : (i + boxes.size() - 1) % boxes.size();
            if (boxes[next]->CanFocus()) boxes[next]->SetFocus();
            // The key is swallowed only when the sender is one of this page's boxes.
            key = 0;
            return;
        }
}

bool ExecuteCopy(TComponent* owner, TDataSet& ds, TComponent* dataSource, bool allowEmpty, const std::string& keyFields,
                 std::function<bool(const std::vector<std::string>&)> loadSource, std::vector<std::string>& sourceValues,
                 std::vector<std::string>& destValues, const std::vector<std::string>& shownKeys) {
    auto* dialog = Construct<TfrmCopy>(owner);
    // The guard frees the dialog on every return path, including the cancel path.
    struct FreeLater {
        TfrmCopy* d;
        ~FreeLater() { Free(d); }
    } guard{dialog};
    // A dialog that starts minimized is restored so the modal window can be seen.
    if (dialog->WindowState() == wsMinimized) dialog->SetWindowState(wsNormal);
    dialog->AllowEmpty = allowEmpty;
    dialog->LoadSource = std::move(loadSource);
    dialog->SetUpRows(ds, dataSource, keyFields, shownKeys);
    // Anything but OK, such as Cancel or closing the window, leaves the caller's vectors
    // untouched.
    if (dialog->ShowModal() != mrOk) return false;
    // The values are copied out before the guard frees the dialog.
    sourceValues = dialog->SourceValues;
    destValues = dialog->DestValues;
    return true;
}

}  // namespace tv
