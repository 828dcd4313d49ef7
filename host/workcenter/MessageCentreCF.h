#pragma once
// TfrmMessageCentre: the link messages of the session, newest last; Enter or a double click
// opens the program a message links to, on the linked document.

#include <functional>

#include "MessageCentre.h"
#include "ShellForm.h"

namespace tv {

class TButton;
class TListView;
class TMessageCentre;
class TPanel;

class TfrmMessageCentre : public TShellForm {
public:
    explicit TfrmMessageCentre(TComponent* owner) : TShellForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TListView* lvMessages = nullptr;
    TPanel* pnlButtons = nullptr;
    TButton *btnOpen = nullptr, *btnClose = nullptr;

    void ShowMessages(TMessageCentre& centre);
    // Opens the document a message links to (the shell starts its program on it).
    std::function<void(const TCentreMessage& message)> OnOpenProgram;

    void lvMessagesDblClick(TObject* sender);
    void btnOpenClick(TObject* sender);
    void btnCloseClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    std::vector<TCentreMessage> messages_;
};

}  // namespace tv
