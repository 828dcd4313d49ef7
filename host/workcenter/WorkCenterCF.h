#pragma once
// TfrmWorkCenter: the shell's main window. It lists the programs the logged-in user may run
// (the catalogue and the user's power records) and opens one with Enter, Ctrl+O or a double
// click; the status bar shows who is logged in where, the program windows open and the new
// messages. Long server calls show the busy cursor and a "working" text.
//
//   auto* main = Construct<TfrmWorkCenter>(nullptr);
//   main->Attach(&workCenter, "this computer");
//   main->Show();

#include <functional>

#include "ShellForm.h"

namespace tv {

class TLabel;
class TListView;
class TStatusBar;
class TWorkCenter;

class TfrmWorkCenter : public TShellForm {
public:
    explicit TfrmWorkCenter(TComponent* owner) : TShellForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblPrograms = nullptr;
    TListView* lvPrograms = nullptr;
    TStatusBar* sbMain = nullptr;

    // Shows the work center's programs and state; nullptr detaches (logged out).
    void Attach(TWorkCenter* workCenter, const std::string& serverText);
    void RefreshPrograms();
    void RefreshStatus();
    // The code of the selected program, empty when none is.
    std::string SelectedProgram() const;
    void OpenSelected();
    // Marks a long call: busy cursor and status text until the guard goes.
    class TBusy {
    public:
        explicit TBusy(TfrmWorkCenter* form);
        ~TBusy();
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;

    private:
        TfrmWorkCenter* form_;
    };

    std::function<void()> OnLogout, OnExit, OnReload, OnMessageCentre, OnHelp;

    void lvProgramsDblClick(TObject* sender);
    void lvProgramsKeyDown(TObject* sender, Word& key, TShiftState shift);
    void miOpenClick(TObject* sender);
    void miRefreshClick(TObject* sender);
    void miLogoutClick(TObject* sender);
    void miExitClick(TObject* sender);
    void miMessageCentreClick(TObject* sender);
    void miHelpClick(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormCloseQuery(TObject* sender, bool& canClose);

private:
    TWorkCenter* wc_ = nullptr;
    std::string serverText_;
    int busy_ = 0;
};

}  // namespace tv
