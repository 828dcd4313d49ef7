/*
 * Runs the common-phrases dialog: a list of saved phrases and a text box, from which the user
 * picks a list entry or the typed text. Every add or delete builds the new list, hands it to the
 * save callback given to Open, and only then refills the list box, so the screen never shows a
 * list that failed to save. Choosing stores the text in chosen_ and closes with mrOk. Keys mirror
 * the buttons: Enter chooses, Esc cancels, Insert adds, and Delete removes while the list has
 * focus.
 */
#include "PhraseCF.h"

#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "res/PhraseCF.h"

namespace tv {

const TClassInfo& TfrmPhrase::StaticClass() {
    using T = TfrmPhrase;
    static const TClassInfo info = ClassBuilder<T>("TfrmPhrase", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::PhraseCF)
                                       .Field("lblPhrases", &T::lblPhrases)
                                       .Field("lbPhrases", &T::lbPhrases)
                                       .Field("lblText", &T::lblText)
                                       .Field("edText", &T::edText)
                                       .Field("btnAdd", &T::btnAdd)
                                       .Field("btnDelete", &T::btnDelete)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("lbPhrasesDblClick", &T::lbPhrasesDblClick)
                                       .Method("btnAddClick", &T::btnAddClick)
                                       .Method("btnDeleteClick", &T::btnDeleteClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("btnCancelClick", &T::btnCancelClick)
                                       .Build();
    return info;
}

TfrmPhrase::TfrmPhrase(TComponent* owner) : THostDialog(owner) {}

void TfrmPhrase::Open(const std::vector<std::string>& phrases, const std::string& text, Save save) {
    save_ = std::move(save);
    for (const auto& p : phrases) lbPhrases->Items()->Add(p);
    if (!phrases.empty()) lbPhrases->SetItemIndex(0);
    edText->SetText(text);
    // With no phrases, focus starts in the text box so the user can type a new one.
    SetActiveControl(phrases.empty() ? static_cast<TWinControl*>(edText) : lbPhrases);
}

std::vector<std::string> TfrmPhrase::Phrases() const {
    std::vector<std::string> out;
    for (int i = 0; i < lbPhrases->Items()->Count(); ++i) out.push_back(lbPhrases->Items()->Strings(i));
    return out;
}

void TfrmPhrase::Store(const std::vector<std::string>& phrases, int select) {
    if (save_) save_(phrases);  // raises before the list changes
    lbPhrases->Items()->Clear();
    for (const auto& p : phrases) lbPhrases->Items()->Add(p);
    // The selection is kept in range. Deleting the last of five entries (at 4) leaves four, and
    // the selection clamps to 3. An emptied list is left with no selection.
    if (!phrases.empty()) lbPhrases->SetItemIndex(std::clamp(select, 0, static_cast<int>(phrases.size()) - 1));
}

void TfrmPhrase::AddPhrase() {
    const std::string text = Trim(edText->Text());
    if (text.empty()) return;
    std::vector<std::string> list = Phrases();
    // The comparison is exact and case-sensitive. A phrase already in the list is only selected,
    // not saved again.
    const auto at = std::find(list.begin(), list.end(), text);
    if (at != list.end()) {
        lbPhrases->SetItemIndex(static_cast<int>(at - list.begin()));
        return;
    }
    list.push_back(text);
    Store(list, static_cast<int>(list.size()) - 1);
}

void TfrmPhrase::DeletePhrase() {
    const int at = lbPhrases->ItemIndex();
    if (at < 0) return;
    std::vector<std::string> list = Phrases();
    list.erase(list.begin() + at);
    // The entry that moved into the deleted place is selected.
    Store(list, at);
}

void TfrmPhrase::Choose(bool fromList) {
    if (fromList) {
        const int at = lbPhrases->ItemIndex();
        // Enter or a double-click with no selected entry does nothing.
        if (at < 0) return;
        chosen_ = lbPhrases->Items()->Strings(at);
    } else {
        // The typed text is answered untrimmed, unlike the trimmed text that Add stores.
        chosen_ = edText->Text();
    }
    SetModalResult(mrOk);
}

void TfrmPhrase::FormKeyDown(TObject*, Word& key, TShiftState) {
    switch (key) {
    // With the list focused, Enter takes the selected entry; anywhere else it takes the typed
    // text.
    case VK_RETURN: Choose(lbPhrases->Focused()); break;
    case VK_ESCAPE: SetModalResult(mrCancel); break;
    case VK_INSERT: AddPhrase(); break;
    case VK_DELETE:
        if (!lbPhrases->Focused()) return;  // Del in the text box edits the text
        DeletePhrase();
        break;
    default: return;
    }
    // Only handled keys are cleared, so all other keys still reach the focused control.
    key = 0;
}

void TfrmPhrase::lbPhrasesDblClick(TObject*) { Choose(true); }
void TfrmPhrase::btnAddClick(TObject*) { AddPhrase(); }
void TfrmPhrase::btnDeleteClick(TObject*) { DeletePhrase(); }
void TfrmPhrase::btnOKClick(TObject*) { Choose(false); }
void TfrmPhrase::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
