// The shell against a demo installation on each back end: logging in (in-process, and through
// hubsrvd as a separate process), the user's programs and rights, the host's messages from the
// server's catalogue, the host server bound to its session's user, a lost hubsrvd replaced
// under the services the programs hold, and the login window driven by keys.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "EquipmentBrowseCF.h"
#include "HelpCF.h"
#include "LoginCF.h"
#include "WorkCenter.h"
#include "WorkCenterCF.h"
#include "WorkRunners.h"
#include "LoginService.h"
#include "RightsMask.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Memo.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/SendInput.h"
#include "schema/Messages.h"
#include "services/HostServices.h"
#include "services/LoginThrottle.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {
namespace {

using namespace std::chrono_literals;

// Logins use "secret-" followed by the user name, for example "secret-clerk".
std::string Password(const std::string& user) { return "secret-" + user; }

class ShellServerTest : public HubBackendTest {
protected:
    void SetUp() override {
        HubBackendTest::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(dir_ / "client");
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                             << (dir_ / "client").string() << "/\n";
        // Overwrites TV_REGISTRY so the shell finds the client folder created just above.
        setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        // Has no effect when no daemon was started, because StopDaemon returns early when pid_ is
        // not positive.
        StopDaemon(SIGTERM);
        HubBackendTest::TearDown();
    }

    TLoginOutcome LogIn(const TServerPlace& place, const std::string& user, const std::string& password,
                        const std::string& company = "DEMO") {
        TLoginRequest r{user, company, password};
        // throttle_ belongs to the fixture, so failed logins add up across calls within one test.
        TLoginOutcome o = TLoginService(place, &throttle_).Login(r);
        // The service is expected to clear the password in the caller's request.
        EXPECT_TRUE(r.password.empty()) << "the password was kept";
        return o;
    }
    static TServerPlace InProcess() { return TServerPlace{true, "127.0.0.1", 211}; }
    // port_ is only valid after StartDaemon has read the port file.
    TServerPlace Daemon() const { return TServerPlace{false, "localhost", port_}; }

    void StartDaemon() {
        const std::string portFile = (dir_ / "port").string();
        // Removing the old port file keeps the wait below from reading a port left by a previous
        // start.
        fs::remove(portFile);
        // Appends a Network section to the existing server settings, keeping what is already
        // there.
        std::ofstream(dir_ / "VeltraneS.ini", std::ios::app) << "[Network]\nListenAddress=127.0.0.1\nLogFile="
                                                              << (dir_ / "hubsrvd.log").string() << "\n";
        pid_ = fork();
        if (pid_ == 0) {
            const std::string ini = (dir_ / "VeltraneS.ini").string();
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", ini.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            // _exit in the child skips the parent's exit handlers when execl fails.
            _exit(127);
        }
        // Polls for up to 200 × 50 ms = 10 s for the daemon to write its port.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(50ms);
        std::ifstream in(portFile);
        // Port 0 lets the daemon choose the port it writes to the file; a failed read ends the
        // calling test here.
        ASSERT_TRUE(in >> port_) << "hubsrvd did not start";
    }
    void StopDaemon(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int status = 0;
        // waitpid reaps the child. Setting pid_ to 0 afterwards makes a second stop do nothing.
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    static int MaskOf(const TLoginOutcome& o, const std::string& program) {
        for (const auto& p : o.programs)
            if (p.code == program) return RightsMaskOf(p.powerData);
        // -1 means the program is not in the user's list.
        return -1;
    }

    LoginThrottle throttle_;
    pid_t pid_ = 0;
    int port_ = 0;
};

TEST_P(ShellServerTest, LogsInAndListsTheUsersProgramsWithTheirRights) {
    struct Case {
        std::string user;
        int rvmi32Mask;
    };
    // admin gets all rights (255), clerk add, edit and query, and viewer query only.
    for (const Case& c : std::vector<Case>{{"admin", 255}, {"clerk", rbAdd | rbEdit | rbQuery}, {"viewer", rbQuery}}) {
        SCOPED_TRACE(c.user);
        TLoginOutcome o = LogIn(InProcess(), c.user, Password(c.user));
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_EQ(o.session.user, c.user);
        EXPECT_EQ(o.session.company, "DEMO");
        EXPECT_EQ(o.session.database, One(*Db(), "SELECT MB003 FROM KLBMB WHERE MB001 = 'DEMO'"));
        // Each user's list has as many programs as ADMMB has rows; the rights differ, not the
        // count.
        EXPECT_EQ(o.programs.size(), std::stoul(One(*Db(), "SELECT COUNT(*) FROM ADMMB")));
        EXPECT_EQ(MaskOf(o, "RVMI32"), c.rvmi32Mask);
        ASSERT_TRUE(o.services);
        // The in-process host reports interface 8000, which a module built for 8001 refuses.
        EXPECT_EQ(o.services->HostObject().Call("DependencyVersion").AsInteger(), 8000);
    }
    // A user without a power record in the company sees none of its programs.
    Db()->Exec("DELETE FROM KLBMP WHERE MP001 = 'viewer'");
    TLoginOutcome o = LogIn(InProcess(), "viewer", Password("viewer"));
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_TRUE(o.programs.empty());
}

TEST_P(ShellServerTest, WrongPasswordsAreRefusedAndSlowedDown) {
    // All five wrong passwords get the plain refusal; the throttle starts only after them.
    for (int i = 0; i < 5; ++i) {
        TLoginOutcome o = LogIn(InProcess(), "manager", "not-the-password");
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.message, "Wrong user or password");
    }
    // Past the free failures even the right password waits, and each failure doubles the wait.
    TLoginOutcome o = LogIn(InProcess(), "manager", Password("manager"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Too many failed logins; try again in 1 s");
    // Waits a little longer than the announced 1 s so the next attempt gets through.
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(LogIn(InProcess(), "manager", "still-wrong").message, "Wrong user or password");
    // One more failure doubles the wait from 1 s to 2 s, so even the right password is refused
    // again.
    EXPECT_EQ(LogIn(InProcess(), "manager", Password("manager")).message, "Too many failed logins; try again in 2 s");
    // Unknown names and empty fields are refused the same way, before anything is opened.
    EXPECT_EQ(LogIn(InProcess(), "nobody", "x").message, "Wrong user or password");
    // A name of only spaces counts as empty.
    EXPECT_EQ(LogIn(InProcess(), " ", "x").message, "Enter the user and the company");
    EXPECT_FALSE(LogIn(InProcess(), "admin", Password("admin"), "NOCOMPANY").ok);
}

TEST_P(ShellServerTest, TheHostsMessagesComeFromTheServersCatalogue) {
    TLoginOutcome o = LogIn(InProcess(), "clerk", Password("clerk"));
    ASSERT_TRUE(o.ok) << o.message;
    Variant host = o.services->HostObject();
    // The middle catalogue entry is used; any entry with both texts would serve.
    const CatalogueMessage& m = BuiltInMessages().at(BuiltInMessages().size() / 2);
    EXPECT_EQ(host.Call("GetMessage", {"E", m.code}).AsString(), FromUtf8(m.chinese, CP_GB));
    // The host object taken earlier follows the new code page, so the same variant answers in
    // English afterwards.
    o.services->SetUICodePage(437);
    EXPECT_EQ(host.Call("GetMessage", {"E", m.code}).AsString(), m.english);
    // An unknown code comes back as the code itself.
    EXPECT_EQ(host.Call("GetMessage", {"E", "999999"}).AsString(), "999999");
}

TEST_P(ShellServerTest, ThroughHubsrvdTheHostServerActsOnlyForItsSessionsUser) {
    StartDaemon();
    EXPECT_EQ(LogIn(Daemon(), "admin", "wrong").message, "Wrong user or password");
    TLoginOutcome o = LogIn(Daemon(), "clerk", Password("clerk"));
    ASSERT_TRUE(o.ok) << o.message;
    // A login through the daemon gives a non-empty token.
    EXPECT_FALSE(o.token.empty());
    EXPECT_EQ(MaskOf(o, "RVMI32"), rbAdd | rbEdit | rbQuery);
    // The services answer through the daemon as they do in-process.
    Variant validator = o.services->HostObject().Call("Com_Validator");
    std::vector<Variant> args{Variant("ADMMB"), Variant("06"), Variant("DEMO"), VarArrayOf({"RVMI32", "DEMO"}), Variant()};
    // The fifth argument is passed by reference and receives the looked-up row; its first field is
    // checked next.
    ASSERT_TRUE(validator.CallRef("CheckValue", args).AsBoolean());
    EXPECT_EQ(args[4][0].AsString(), G("设备运行量录入"));
    const CatalogueMessage& m = BuiltInMessages().front();
    EXPECT_EQ(o.services->HostObject().Call("GetMessage", {"E", m.code}).AsString(), FromUtf8(m.chinese, CP_GB));
    // The session's server object cannot be turned to another user.
    EXPECT_THROW(o.services->Server().Call("Open", {"admin", "DEMO"}), Exception);
}

TEST_P(ShellServerTest, ALostServerIsReplacedUnderTheServicesTheProgramsHold) {
    StartDaemon();
    TLoginOutcome o = LogIn(Daemon(), "clerk", Password("clerk"));
    ASSERT_TRUE(o.ok) << o.message;
    // The counter is taken once, before the loss, as a program would hold it; the same variant is
    // used after the rebind.
    Variant counter = o.services->HostObject().Call("Com_Counter");  // what a program's broker holds
    auto sysInfo = [&] { return counter.Call("GetSysInfo", {"DEMO"}); };
    ASSERT_TRUE(sysInfo().IsArray());
    // SIGKILL stops the daemon without any shutdown on its side.
    StopDaemon(SIGKILL);
    EXPECT_THROW(o.services->Server().Call("Ping"), Exception);
    EXPECT_THROW(sysInfo(), Exception);
    // The new daemon picks a new port, and port_ is updated, so Daemon() reaches it.
    StartDaemon();
    TLoginOutcome again = LogIn(Daemon(), "clerk", Password("clerk"));
    ASSERT_TRUE(again.ok) << again.message;
    // Rebinding moves the old services onto the new login's server, which is why the counter taken
    // before the loss answers again.
    o.services->Rebind(again.services->Server());
    EXPECT_TRUE(sysInfo().IsArray());
    EXPECT_EQ(o.services->Server().Call("Ping").AsInteger(), 0);
}

// The window as the user meets it: keys typed into the edits, Enter to log in.
TEST_P(ShellServerTest, TheLoginWindowLogsInWithTheKeyboardAndForgetsThePassword) {
    if (Postgres()) GTEST_SKIP() << "the window does not depend on the back end";
    // At most one QApplication is created per process; argc and argv are static because Qt keeps
    // references to them for the application's lifetime.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "workcenter";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    auto* login = Construct<TfrmLogin>(nullptr);
    login->Place = InProcess();
    login->Prepare("", "DEMO", false, false);
    login->Show();
    auto waitDone = [&] {
        // Waits up to 400 × 10 ms = 4 s. It stops early when the window is idle with no result but
        // shows a message other than the in-progress text, which is how a refusal looks.
        for (int i = 0; i < 400 && (login->Busy() || login->ModalResult() == 0); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(10ms);
            if (!login->Busy() && login->ModalResult() == 0 && !login->lblMessage->Caption().empty() &&
                login->lblMessage->Caption() != G("正在登录..."))
                break;
        }
    };
    SendChars(*login->edUser, "admin");
    SendChars(*login->edPassword, "wrong-password");
    SendKey(*login->edPassword, VK_RETURN);
    waitDone();
    // A refused login leaves the window open with result 0 and clears the password edit.
    EXPECT_EQ(login->ModalResult(), 0);
    EXPECT_EQ(login->lblMessage->Caption(), G("用户或密码错误。"));
    EXPECT_TRUE(login->edPassword->Text().empty());
    SendChars(*login->edPassword, Password("admin"));
    SendKey(*login->edPassword, VK_RETURN);
    waitDone();
    // Result 1 marks a successful login; the password edit is cleared in this case too.
    ASSERT_EQ(login->ModalResult(), 1) << login->lblMessage->Caption();
    EXPECT_TRUE(login->edPassword->Text().empty());
    TLoginOutcome o = login->TakeOutcome();
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.session.user, "admin");
    Free(login);
}

// The login and the main window in the screen languages of a simplified-Chinese workstation:
// texts from the resource, converted to BIG5 or from the English packages, nothing cut or
// overlapping; the pictures go to screenshots/ under the build.
TEST_P(ShellServerTest, TheWindowsShowInEachScreenLanguage) {
    if (Postgres()) GTEST_SKIP() << "the windows do not depend on the back end";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "workcenter";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // The workstation's code page stays 936 while the screen language changes from case to case.
    setenv("TV_CODEPAGE", "936", 1);
    fs::copy(fs::path(TV_BINARY_DIR) / "share/tarvo/MultiLanguage", dir_ / "client" / "MultiLanguage",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const QString shots = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots");
    QDir().mkpath(shots);
    struct Case {
        std::string ui, loginCaption, userLabel, mainCaption, nameOfRvmi32, openMenu, windowsPanel, server;
    };
    // Each case gives the expected login caption, user label, main caption, RVMI32 name, second
    // menu title, windows panel and server label for one screen code page.
    for (const Case& c : std::vector<Case>{
             {"936", "登录工作中心", "用户代号", "工作中心", "设备运行量录入", "作业(&P)", "作业窗口: 0", "服务器: 本机 (内置数据库)"},
             {"950", "登錄工作中心", "用戶代號", "工作中心", "設備運行量錄入", "作業(&P)", "作業窗口: 0", "服務器: 本機 (內置數據庫)"},
             {"437", "Log in to the work center", "User", "Work center", "Equipment Running Volume Entry", "&Programs",
              "Windows: 0", "Server: this computer (embedded database)"}}) {
        SCOPED_TRACE(c.ui);
        // Rewritten each case so the next window reads this case's screen code page.
        std::ofstream(dir_ / "client" / "VeltraneC.ini")
            << "[Server Information]\r\nComputerName=127.0.0.1\r\n[CodePage]\r\nUICodePage=" << c.ui << "\r\n";
        // toStdString gives UTF-8, so the texts compare with the UTF-8 literals in the cases.
        auto text = [](const QString& s) { return s.toStdString(); };
        auto* login = Construct<TfrmLogin>(nullptr);
        login->Place = InProcess();
        login->Prepare("admin", "DEMO", false, false);
        login->Show();
        QApplication::processEvents();
        QWidget* w = login->Widget();
        EXPECT_EQ(text(w->windowTitle()), c.loginCaption);
        EXPECT_EQ(text(login->lblUser->Widget()->property("text").toString()), c.userLabel);
        EXPECT_EQ(text(login->lblServer->Widget()->property("text").toString()), c.server);
        // Labels end left of their edits, every control inside the window.
        for (auto [label, edit] : {std::pair{login->lblUser, login->edUser}, {login->lblPassword, login->edPassword},
                                   {login->lblCompany, login->edCompany}}) {
            const QRect l = label->Widget()->geometry(), e = edit->Widget()->geometry();
            // The label's preferred width must end at or before the edit's left edge, so no
            // translation runs into its edit.
            EXPECT_LE(l.left() + label->Widget()->sizeHint().width(), e.left()) << text(label->Widget()->property("text").toString());
            EXPECT_TRUE(w->rect().contains(e));
        }
        ASSERT_TRUE(w->grab().save(shots + "/workcenter-login-" + QString::fromStdString(c.ui) + ".png"));
        Free(login);

        TLoginOutcome o = LogIn(InProcess(), "clerk", Password("clerk"));
        ASSERT_TRUE(o.ok) << o.message;
        // The session's screen code page is replaced by the case's, so the main window shows that
        // language.
        o.session.uiCodePage = std::stoi(c.ui);
        TWorkCenter wc(o.session, o.services->HostObject(), o.programs);
        auto* main = Construct<TfrmWorkCenter>(nullptr);
        main->Attach(&wc, "127.0.0.1");
        main->Show();
        // A fixed size makes the three languages' pictures comparable.
        main->Widget()->resize(620, 300);
        QApplication::processEvents();
        EXPECT_EQ(text(main->Widget()->windowTitle()), c.mainCaption);
        auto* bar = main->Widget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_GE(bar->actions().size(), 2);
        // The second menu of the bar is the one that opens programs.
        EXPECT_EQ(text(bar->actions()[1]->text()), c.openMenu);
        QTreeWidget* tree = main->lvPrograms->Tree();
        ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(o.programs.size()));
        bool named = false;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            named = named || (text(tree->topLevelItem(i)->text(0)) == "RVMI32" && text(tree->topLevelItem(i)->text(1)) == c.nameOfRvmi32);
        EXPECT_TRUE(named) << "RVMI32 is not listed as " << c.nameOfRvmi32;
        EXPECT_EQ(text(main->sbMain->PanelText(0)), "clerk@DEMO");
        // Panel 2 shows 0 because no program window has been opened.
        EXPECT_EQ(text(main->sbMain->PanelText(2)), c.windowsPanel);
        ASSERT_TRUE(main->Widget()->grab().save(shots + "/workcenter-programs-" + QString::fromStdString(c.ui) + ".png"));
        Free(main);
    }
}

// A document window's equipment link through the shell: ExecWork starts the browse-only
// equipment master with the link's condition, which selects its rows; a condition the server
// refuses opens nothing and changes nothing.
TEST_P(ShellServerTest, TheEquipmentMasterOpensFromALinkWithItsCondition) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "workcenter";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    TLoginOutcome o = LogIn(InProcess(), "admin", Password("admin"));
    ASSERT_TRUE(o.ok) << o.message;
    TWorkCenter wc(o.session, o.services->HostObject(), o.programs);
    // The runner captures o by reference; it is replaced by an empty one at the end, before o goes
    // out of scope.
    RegisterWorkRunner("EQTI01", [&](TWorkRequest& r) {
        return RunEquipmentBrowse(r, o.services->Counter(), o.session.database);
    });
    const std::string equipment = One(*Db(), "SELECT COUNT(*) FROM EQTMJ");
    struct Case {
        std::string condition;
        int answer;
        std::vector<std::string> rows;
    };
    // The three plain conditions answer 0 (the third selects no rows). The statement with a DELETE
    // and the subquery answer -7.
    for (const Case& c : std::vector<Case>{
             {"MJ002='EQ-004'", 0, {"EQ-004"}},
             {"MJ005='C02'", 0, {"EQ-002"}},
             {"MJ002='none'", 0, {}},
             {"1=1; DELETE FROM EQTMJ", -7, {}},
             {"MJ002 IN (SELECT US001 FROM KLBUS)", -7, {}},
         }) {
        std::vector<Variant> args{VarArrayOf({"admin", "DEMO", "EQTI01", 0}), VarArrayOf({"EQTI01", c.condition}),
                                  VarArrayOf({0, 0, Variant()}), 2, Variant()};
        EXPECT_EQ(wc.ExecWork(args), c.answer) << c.condition;
        // Refused conditions open no window, so there is nothing to read.
        if (c.answer != 0) continue;
        TfrmEquipmentBrowse* w = OpenEquipmentBrowse(o.services->Counter(), o.session.company, o.session.database,
                                                     VarArrayOf({"EQTI01", c.condition}));
        std::vector<std::string> rows;
        for (int i = 0; i < w->RowCount(); ++i) rows.push_back(w->Cell(i, 0));
        EXPECT_EQ(rows, c.rows) << c.condition;
        const std::string caption = w->Caption();
        // std::min keeps substr in range when the caption is shorter than the condition plus " -
        // ". For "MJ002='none'" the last 15 characters are compared.
        EXPECT_EQ(caption.substr(caption.size() - std::min(caption.size(), c.condition.size() + 3)), " - " + c.condition);
        w->Close();
    }
    // An unchanged row count shows that the DELETE in the refused condition did not run.
    EXPECT_EQ(One(*Db(), "SELECT COUNT(*) FROM EQTMJ"), equipment);
    RegisterWorkRunner("EQTI01", {});
    // Delivers any pending deferred deletions before the test ends.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The help a program asks for: the topic's text from the client folder; a name that would leave
// the help folder reads nothing.
TEST_P(ShellServerTest, TheHelpWindowShowsTheTopicsTextFromTheClientFolder) {
    if (Postgres()) GTEST_SKIP() << "the window does not depend on the back end";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "workcenter";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    fs::create_directories(dir_ / "client" / "Help" / "RVM");
    std::ofstream(dir_ / "client" / "Help" / "RVM" / "14320000.txt") << "Running volume entry";
    // The file sits outside the Help folder; none of the cases below may show its text.
    std::ofstream(dir_ / "client" / "secret.txt") << "not help";
    auto* help = Construct<TfrmHelp>(nullptr);
    struct Case {
        std::string prefix, topic;
        bool found;
    };
    // Only the first case names an existing topic file. The others either name a missing topic or
    // climb out of the Help folder through the prefix or the topic.
    for (const Case& c : std::vector<Case>{{"RVM", "14320000", true},
                                           {"RVM", "14329999", false},
                                           {"..", "secret", false},
                                           {"RVM", "../../secret", false},
                                           {"RVM/..", "secret", false}}) {
        SCOPED_TRACE(c.prefix + " " + c.topic);
        help->ShowTopic(c.prefix, c.topic);
        const std::string text = help->mmHelp->Lines()->Text();
        EXPECT_EQ(text.find("Running volume entry") != std::string::npos, c.found) << text;
        // The text outside the Help folder must not appear in any case.
        EXPECT_EQ(text.find("not help"), std::string::npos);
    }
    Free(help);
}

INSTANTIATE_TEST_SUITE_P(Backends, ShellServerTest, HubBackends());

}  // namespace
}  // namespace tv::test
