#pragma once
// TfrmMessageCentre: the link messages of the session, newest last; Enter or a double click
// opens the program a message links to.

#include <functional>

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
    // Opens the program a message names (the shell starts it).
    std::function<void(const std::string& program)> OnOpenProgram;

    void lvMessagesDblClick(TObject* sender);
    void btnOpenClick(TObject* sender);
    void btnCloseClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    std::vector<std::string> programs_;
};

}  // namespace tv
