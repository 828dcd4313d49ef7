#pragma once
// The shell's life: the login, the main window over the logged-in session, logging out and in
// again, and, against hubsrvd, noticing a lost connection: the user logs in again while the
// program windows stay open, and the services they hold answer through the new connection.
//
//   TWorkCenterApp app;
//   return app.Run();       // after the QApplication exists

#include <QTimer>
#include <memory>
#include <string>

#include "LoginService.h"

namespace tv {

class TfrmHelp;
class TfrmMessageCentre;
class TfrmWorkCenter;
class TWorkCenter;

class TWorkCenterApp {
public:
    TWorkCenterApp();
    ~TWorkCenterApp();
    TWorkCenterApp(const TWorkCenterApp&) = delete;
    TWorkCenterApp& operator=(const TWorkCenterApp&) = delete;

    // Logs in and runs the event loop until the user exits; 0 also when the login is cancelled.
    int Run();

private:
    bool LogIn();
    void Start(TLoginOutcome outcome);
    // The choosing windows behind Com_F2Window and the report programs the shell renders.
    void InstallHostWindows();
    void LogOut();
    void Exit();
    void Reload();
    void CheckConnection();
    void ShowMessageCentre();
    // The messages the pager keeps on the server for the user, into the message centre.
    void PickUpPagerMessages();
    void ShowHelp(const std::string& prefix, const std::string& topic);
    void ShowError(const std::string& text);

    TServerPlace place_;
    int uiCodePage_ = 936;
    std::string lastUser_, lastCompany_;
    TLoginOutcome session_;
    std::unique_ptr<TWorkCenter> wc_;
    TfrmWorkCenter* main_ = nullptr;
    TfrmMessageCentre* centre_ = nullptr;
    TfrmHelp* help_ = nullptr;
    QTimer heartbeat_;
    QTimer pager_;
    bool reconnecting_ = false;
};

}  // namespace tv
