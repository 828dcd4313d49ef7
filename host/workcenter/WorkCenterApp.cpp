/*
 * Drives the shell's session cycle. The constructor reads the server place and the remembered
 * company and user. Run builds the main window and wires its menu callbacks, then LogIn shows the
 * login form and either starts a fresh session or, while reconnecting, rebinds the existing
 * services to the new connection. Start builds the TWorkCenter over the session, registers the
 * shell's own program runners and starts two timers: a heartbeat that pings the server and a pager
 * that pulls waiting messages into the message centre. LogOut and Reload replace or drop the work
 * center only when no program window remains open, while Exit quits regardless; session_, wc_ and
 * reconnecting_ are the state they all share.
 */
#include "WorkCenterApp.h"

#include <QApplication>
#include <cstdlib>

#include "EquipmentBrowseCF.h"
#include "HelpCF.h"
#include "LoginCF.h"
#include "MessageCentreCF.h"
#include "WorkCenter.h"
#include "WorkCenterCF.h"
#include "platform/net/SocketConnection.h"
#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalService.h"
#include "runtime/VeltraneINI.h"
#include "lookupwin/LookupWindowService.h"
#include "meterhistory/MeterHistoryProgram.h"
#include "reports/ReportProgram.h"
#include "services/HostServices.h"

namespace tv {

namespace {

// Reads the pager interval from the environment. An unset, non-numeric, zero or negative value
// falls back to 5000 ms; for example "abc" gives atoi 0 and so 5000.
int PagerMs() {
    const char* v = std::getenv("TV_WORKCENTER_PAGER_MS");
    const int ms = v ? std::atoi(v) : 0;
    return ms > 0 ? ms : 5000;
}

// The heartbeat follows the same rule with a default of 15000 ms. An unset variable reaches 15000
// directly, and a zero, negative or unparsable value reaches it through the fallback.
int HeartbeatMs() {
    const char* v = std::getenv("TV_WORKCENTER_HEARTBEAT_MS");
    const int ms = v ? std::atoi(v) : 15000;
    return ms > 0 ? ms : 15000;
}

}  // namespace

// Reads everything once, before any window exists. The remembered company and user come from the
// [WorkCenter] section of the client INI only when the INI names a file; otherwise they stay empty
// and the first login form starts blank.
TWorkCenterApp::TWorkCenterApp() {
    place_ = TServerPlace::FromSettings();
    const TVeltraneIniC ini;
    // A missing or non-numeric UICodePage gives 936, the same value the member starts with.
    uiCodePage_ = StrToIntDef(ini.UICodePage, 936);
    if (!ini.IniFile.empty()) {
        TIniFile settings(NativePath(ini.IniFile));
        lastCompany_ = settings.ReadString("WorkCenter", "Company", "");
        lastUser_ = settings.ReadString("WorkCenter", "User", "");
    }
    // Both timers are only configured here. Start starts them once a session exists, and LogOut
    // and Exit stop them.
    heartbeat_.setInterval(HeartbeatMs());
    QObject::connect(&heartbeat_, &QTimer::timeout, [this] { RunGuarded([this] { CheckConnection(); }); });
    // Messages a program left through the pager show up within a few seconds.
    pager_.setInterval(PagerMs());
    QObject::connect(&pager_, &QTimer::timeout, [this] { RunGuarded([this] { PickUpPagerMessages(); }); });
}

// The work center is reset before the forms are freed, because its callbacks reach main_ through
// this. The help, message centre and main forms are then freed in that order, each only if it was
// ever created.
TWorkCenterApp::~TWorkCenterApp() {
    heartbeat_.stop();
    wc_.reset();
    for (TForm* f : {static_cast<TForm*>(help_), static_cast<TForm*>(centre_), static_cast<TForm*>(main_)})
        if (f) Free(f);
}

// The main window is created before the login so that its menu callbacks are already wired; it
// stays hidden until Start shows it. A cancelled first login returns 0 without entering the event
// loop.
int TWorkCenterApp::Run() {
    main_ = Construct<TfrmWorkCenter>(nullptr);
    main_->OnLogout = [this] { LogOut(); };
    main_->OnExit = [this] { Exit(); };
    main_->OnReload = [this] { Reload(); };
    main_->OnMessageCentre = [this] { ShowMessageCentre(); };
    main_->OnHelp = [this] { ShowHelp("", ""); };
    if (!LogIn()) return 0;
    return QApplication::exec();
}

// Shows the login form modally and returns whether a session now exists. On a reconnect it keeps
// the running work center and its windows and only swaps the connection under the existing
// services; otherwise it hands the outcome to Start.
bool TWorkCenterApp::LogIn() {
    auto* login = Construct<TfrmLogin>(nullptr);
    login->Place = place_;
    login->Prepare(lastUser_, lastCompany_, reconnecting_, reconnecting_);
    const bool ok = login->ShowModal() == mrOk;
    // The outcome is taken before the form is freed. On cancel, an empty outcome is built and then
    // discarded.
    TLoginOutcome outcome = ok ? login->TakeOutcome() : TLoginOutcome();
    Free(login);
    if (!ok) return false;
    // The session carries the code page read at construction, not one chosen at login.
    outcome.session.uiCodePage = uiCodePage_;
    if (!place_.inProcess) {
        // The modules' own connections log in with the host's session, never the password.
        ::setenv("TV_SESSION_USER", outcome.session.user.c_str(), 1);
        ::setenv("TV_SESSION_TOKEN", outcome.token.c_str(), 1);
    }
    // Only a reconnect with live services takes this path. Without services, a full Start follows
    // instead.
    if (reconnecting_ && session_.services) {
        // Windows still hold the old services: they answer through the new connection.
        session_.services->Rebind(outcome.services->Server());
        // The connection and token are replaced, but the session info and program list are kept,
        // so the work center built at the first login keeps running unchanged.
        session_.connection = outcome.connection;
        session_.token = outcome.token;
        reconnecting_ = false;
        main_->RefreshStatus();
        return true;
    }
    Start(std::move(outcome));
    return true;
}

// Called once per Start. Each runner captures this and checks session_.services when it is called,
// returning -7 when no session is live, for example for a runner reached after LogOut has reset
// session_.
void TWorkCenterApp::InstallHostWindows() {
    const TSessionInfo& who = session_.session;
    // The look-up windows and the report read through the plain services, which a new login
    // rebinds, so they need installing once per session only.
    session_.services->SetLookupWindow(Variant(CreateLookupWindowService(
        {session_.services->Lookup(), session_.services->Counter(), who.user, who.company, who.database, 936})));
    // RegisterWorkRunner normalises the key, so the case and surrounding spaces of a request's
    // program code do not matter.
    RegisterWorkRunner("EQTR11", [this](TWorkRequest& r) {
        if (!session_.services) return -7;
        // The window that is active at call time becomes the report's parent. The database comes
        // from the host's session, not from the request.
        TReportContext context{r.user, r.company, session_.session.database, session_.services->Counter(),
                               QApplication::activeWindow(), "", 936, uiCodePage_};
        return RunReportProgram(r.program, context, r.parameter, r.modeArray);
    });
    // The equipment master, browse only: where the documents' equipment links lead.
    RegisterWorkRunner("EQTI01", [this](TWorkRequest& r) {
        return session_.services ? RunEquipmentBrowse(r, session_.services->Counter(), session_.session.database) : -7;
    });
    RegisterWorkRunner("EQTR12", [this](TWorkRequest& r) {
        if (!session_.services) return -7;
        TMeterHistoryContext context{r.user, r.company, session_.session.database, session_.services->Counter(),
                                     QApplication::activeWindow()};
        return RunMeterHistoryProgram(r.program, context, r.parameter, r.modeArray);
    });
}

// Takes the outcome as the current session and remembers its user and company for the next login
// form. It then installs the runners, builds the work center and wires its callbacks to the shell.
// The heartbeat starts only for a remote place; the pager starts in both cases after one immediate
// pick-up.
void TWorkCenterApp::Start(TLoginOutcome outcome) {
    session_ = std::move(outcome);
    lastUser_ = session_.session.user;
    lastCompany_ = session_.session.company;
    session_.services->SetUICodePage(uiCodePage_);
    InstallHostWindows();
    // wc_ is empty at this point: either this is the first login, or LogOut has already reset it.
    wc_ = std::make_unique<TWorkCenter>(session_.session, session_.services->HostObject(), session_.programs);
    wc_->HostWindow = [this] { return main_ ? main_->Handle() : std::uintptr_t(0); };
    wc_->OnError = [this](const std::string& text) { ShowError(text); };
    wc_->OnHelp = [this](const std::string& prefix, const std::string& topic) { ShowHelp(prefix, topic); };
    wc_->OnShowMessageCentre = [this] { ShowMessageCentre(); };
    // Any change to the open windows also pulls pager messages and refreshes the counts in the
    // status bar.
    wc_->OnWindowsChanged = [this] {
        PickUpPagerMessages();
        if (main_) main_->RefreshStatus();
    };
    wc_->MessageCentre().OnChange = [this] {
        if (main_) main_->RefreshStatus();
    };
    // The status bar's server text is a fixed language text when in-process, and the place's own
    // description otherwise.
    main_->Attach(wc_.get(), place_.inProcess ? main_->LangText("sEmbedded", Gb("内置数据库")) : place_.Describe());
    main_->Show();
    main_->BringToFront();
    if (!place_.inProcess) heartbeat_.start();
    // One pick-up happens right away, because the pager timer first fires only after a full
    // interval.
    PickUpPagerMessages();
    pager_.start();
}

// Every program window must close first; if one stays open, the whole logout is abandoned and the
// session is untouched. Only then are the timers stopped, the side windows hidden, the main window
// detached, and the work center and session dropped, so nothing refers to the old session when the
// login form shows again. Cancelling that login quits the application.
void TWorkCenterApp::LogOut() {
    if (!wc_) return;
    wc_->CloseAll();
    if (wc_->OpenWindowCount() > 0) return;  // a window refused to close (the user kept an edit)
    heartbeat_.stop();
    pager_.stop();
    if (centre_) centre_->Hide();
    if (help_) help_->Hide();
    main_->Attach(nullptr, "");
    main_->Hide();
    wc_.reset();
    session_ = TLoginOutcome();
    ::unsetenv("TV_SESSION_TOKEN");
    if (!LogIn()) QApplication::quit();
}

// Reached through the main form's OnExit from FormClose. The quit does not depend on CloseAll's
// outcome here.
void TWorkCenterApp::Exit() {
    heartbeat_.stop();
    pager_.stop();
    if (wc_) wc_->CloseAll();
    QApplication::quit();
}

// Reads the program list from the server and builds a new work center on every call, but swaps it
// in only when no program window is open; otherwise the new one is discarded and the old list
// stays. The callbacks are copied from the running work center so the replacement behaves the
// same. A failing read shows its message instead of propagating to the menu handler.
void TWorkCenterApp::Reload() {
    if (!wc_ || !session_.services) return;
    try {
        auto programs = ReadPrograms(session_.services->Server());
        auto wc = std::make_unique<TWorkCenter>(session_.session, session_.services->HostObject(), std::move(programs));
        // Open windows belong to the running work center: the list is read again only when none is open.
        if (wc_->OpenWindowCount() == 0) {
            wc->HostWindow = wc_->HostWindow;
            wc->OnError = wc_->OnError;
            wc->OnHelp = wc_->OnHelp;
            wc->OnShowMessageCentre = wc_->OnShowMessageCentre;
            wc->OnWindowsChanged = wc_->OnWindowsChanged;
            wc->MessageCentre().OnChange = wc_->MessageCentre().OnChange;
            // The move destroys the old work center, and main_ still points to it until the Attach
            // below, so nothing in between may use main_'s work center.
            wc_ = std::move(wc);
            main_->Attach(wc_.get(), place_.inProcess ? main_->LangText("sEmbedded", Gb("内置数据库")) : place_.Describe());
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// Pings only while a session is up and no reconnect is in progress. Together with the stopped
// heartbeat, reconnecting_ keeps a second check from starting while the login form is up.
void TWorkCenterApp::CheckConnection() {
    if (!wc_ || !session_.services || reconnecting_) return;
    try {
        // Any exception from the ping counts as a lost connection, whatever its cause.
        session_.services->Server().Call("Ping");
        return;
    } catch (const std::exception&) {
        // Lost: below.
    }
    // The heartbeat is stopped for the modal login, and reconnecting_ is set so that LogIn rebinds
    // instead of restarting. The heartbeat is restarted afterwards whether or not the user logged
    // in.
    heartbeat_.stop();
    reconnecting_ = true;
    ShowError(main_->LangText("sLost", Gb("与服务器的连接已中断。")));
    if (!LogIn()) {
        // The user gave up: the windows stay, the next check asks again.
        reconnecting_ = false;
    }
    heartbeat_.start();
}

// Pulls messages only while a session is live, and swallows any server error, so the pager timer,
// the window-change callback and ShowMessageCentre can all call it.
void TWorkCenterApp::PickUpPagerMessages() {
    if (!wc_ || !session_.services) return;
    try {
        wc_->MessageCentre().PickUp(session_.services->Server());
    } catch (const std::exception&) {
        // The server is away: the connection check says so; the messages wait there.
    }
}

// The message form is built on first use and reused afterwards. Pager messages are pulled first so
// it opens with the newest ones. Its open-program callback checks wc_ at click time, because the
// form outlives logouts.
void TWorkCenterApp::ShowMessageCentre() {
    if (!wc_) return;
    PickUpPagerMessages();
    if (!centre_) {
        centre_ = Construct<TfrmMessageCentre>(nullptr);
        centre_->OnOpenProgram = [this](const TCentreMessage& message) {
            if (wc_) wc_->OpenLinkedDocument(message);
        };
    }
    centre_->ShowMessages(wc_->MessageCentre());
    centre_->Show();
    centre_->BringToFront();
    main_->RefreshStatus();
}

// The help form is built on first request and reused afterwards. The main menu passes empty prefix
// and topic, while the work center passes its own.
void TWorkCenterApp::ShowHelp(const std::string& prefix, const std::string& topic) {
    if (!help_) help_ = Construct<TfrmHelp>(nullptr);
    help_->ShowTopic(prefix, topic);
    help_->Show();
    help_->BringToFront();
}

void TWorkCenterApp::ShowError(const std::string& text) {
    // The shell's own texts are English or already in the screen's code page.
    MessageDlg(text, mtError, Buttons({mbOK}));
}

}  // namespace tv
