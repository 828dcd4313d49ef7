#pragma once
// TfrmPhrase: the user's common phrases. The list is the user's own (kept by the caller through
// the save callback after every change); the text box holds the text being written, which
// starts as the field's text.
//
// Keys: Enter answers the phrase under the cursor when the list has the focus, else the text
// box's text; Ins (or the Add button) keeps the text box's text as a new phrase; Del in the
// list removes the phrase; Esc cancels.

#include <functional>
#include <string>
#include <vector>

#include "HostDialog.h"

namespace tv {

class TButton;
class TEdit;
class TLabel;
class TListBox;

class TfrmPhrase : public THostDialog {
public:
    // Receives the whole list (screen texts) after each change; a failure it raises keeps the
    // list as it was.
    using Save = std::function<void(const std::vector<std::string>&)>;

    explicit TfrmPhrase(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblPhrases = nullptr;
    TListBox* lbPhrases = nullptr;
    TLabel* lblText = nullptr;
    TEdit* edText = nullptr;
    TButton* btnAdd = nullptr;
    TButton* btnDelete = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    void Open(const std::vector<std::string>& phrases, const std::string& text, Save save);
    std::vector<std::string> Phrases() const;
    const std::string& Chosen() const noexcept { return chosen_; }

    void AddPhrase();
    void DeletePhrase();

    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void lbPhrasesDblClick(TObject* sender);
    void btnAddClick(TObject* sender);
    void btnDeleteClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);

private:
    void Choose(bool fromList);
    void Store(const std::vector<std::string>& phrases, int select);
    Save save_;
    std::string chosen_;
};

}  // namespace tv
