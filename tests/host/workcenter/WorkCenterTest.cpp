// The shell's own logic, offscreen: the rights mask from a power record, the controller
// protocol with the module's diagnostic form (libRVMI32C.so with TV_RVMI32C_PROBE), modules
// that cannot start, ExecWork's answers, the work runners and the message centre.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "MessageCentre.h"
#include "MessageCentreCF.h"
#include "platform/automation/AutoObject.h"
#include "RightsMask.h"
#include "WorkCenter.h"
#include "WorkRunners.h"
#include "module/DLLBaseCtrller.h"
#include "platform/ui/ListView.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// The demo users' power records and what each grants.
TEST(RightsMaskTest, GrantsWhatThePowerRecordGrants) {
    struct Case {
        const char* power;
        int mask;
    };
    for (const Case& c : std::vector<Case>{
             {"A,Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", 255},
             {"A,N,N,NYNNNNNNYNNN,YNNNNNN,NNNNNNN", rbAdd | rbQuery | rbEdit},
             {"A,N,N,NNNNNNNNNNNN,NNNNNNN,NNNNNNN", rbQuery},
             // Per-record rights ("R") are the form's business; "y" is not "Y".
             {"A,Y,n,XYYYYNRRYNNN,YYNNNNN,NNNNNNN", rbAdd | rbDelete | rbQuery | rbEdit | rbConfirm | rbUnconfirm},
             {"A,N,N,NNNNNYNNNNNY", rbQuery | rbPrint | rbVoid},
             {"A,N,N,Nyyyyyyyyyyy", rbQuery},
             {"A,Y", rbQuery},  // a short record: the missing elements grant nothing
             {"", 0},
             {"  ", 0}}) {
        SCOPED_TRACE(c.power);
        EXPECT_EQ(RightsMaskOf(c.power), c.mask);
    }
}

// The messages the pager kept on the server: each kept once, in order, the program's name
// before the link dropped, and the next pick-up asks only for newer ones.
TEST(MessageCentreTest, PicksUpThePagersMessagesOnce) {
    class TPagerStore : public TAutoObject {
    public:
        TPagerStore() : TAutoObject("HostSvcS.Class1") {
            AddMethod("CentreMessages", [this](Args& a) {
                asked.push_back(a[0].AsInteger());
                std::vector<Variant> rows;
                for (const auto& m : kept)
                    if (std::get<0>(m) > a[0].AsInteger())
                        rows.push_back(VarArrayOf({std::get<0>(m), "admin", "RVMI32", std::get<1>(m), "20240305120000000"}));
                return rows.empty() ? Variant() : Variant::ArrayOf(rows);
            }, 1);
        }
        std::vector<std::tuple<int, std::string>> kept;
        std::vector<int> asked;
    };
    auto store = std::make_shared<TPagerStore>();
    const Variant server{DispatchPtr(store)};
    store->kept = {{1, "ARDX:Entry$$<A href=\"ardx://Tarvo/DEMO/RVMI32/query/K1\"><p>first</p></A>"},
                   {2, "ARDX:Entry$$<A href=\"ardx://Tarvo/DEMO/RVMI32/query/K2\"><p>second</p></A>"}};
    TMessageCentre centre;
    EXPECT_EQ(centre.PickUp(server), 2u);
    EXPECT_EQ(centre.PickUp(server), 0u);
    store->kept.emplace_back(3, "plain note");
    EXPECT_EQ(centre.PickUp(server), 1u);
    EXPECT_EQ(store->asked, (std::vector<int>{0, 2, 2}));
    ASSERT_EQ(centre.Messages().size(), 3u);
    EXPECT_EQ(centre.Messages()[0].documentKey, "K1");
    EXPECT_EQ(centre.Messages()[1].caption, "second");
    EXPECT_EQ(centre.Messages()[1].sender, "admin");
    EXPECT_EQ(centre.Messages()[2].caption, "plain note");
    EXPECT_EQ(centre.Unread(), 3u);
}

TEST(MessageCentreTest, ReadsTheLinkOfAMessage) {
    struct Case {
        std::string text;
        bool link;
        std::string company, program, key, caption;
    };
    for (const Case& c : std::vector<Case>{
             {"<A href=\"ardx://Tarvo/DEMO/RVMI32/query/R503||20240101001\">RVMI32</A>", true, "DEMO", "RVMI32",
              "R503||20240101001", "RVMI32"},
             // The sender escapes the caption and the address.
             {"<a HREF=\"ardx://Tarvo/DEMO/RVMI32/query/A&quot;B\">x &lt;y&gt; &amp; z</a>", true, "DEMO", "RVMI32",
              "A\"B", "x <y> & z"},
             {"<A href=\"ardx://Tarvo/DEMO/RVMI32/query/a/b\">k</A>", true, "DEMO", "RVMI32", "a/b", "k"},
             {"<A href=\"http://elsewhere/DEMO/RVMI32/query/1\">k</A>", false, "", "", "", ""},
             {"<A href=\"ardx://Tarvo/DEMO/RVMI32/open/1\">k</A>", false, "", "", "", ""},
             {"<A href=\"ardx://Tarvo/DEMO/RVMI32/query/1\">unclosed", false, "", "", "", ""},
             {"plain words", false, "", "", "", ""},
             // The pager's link: paragraphs and a font around the key text, read as one line.
             {"<font size=\"2\"><p>&nbsp</p> <A href=\"ardx://Tarvo/DEMO/RVMI32/query/EQTTK.TK001 = 'R501'\"><p><p>Type : "
              "R501</p>No. : 1 &lt;b&gt;</p></font></A>",
              true, "DEMO", "RVMI32", "EQTTK.TK001 = 'R501'", "Type : R501 No. : 1 <b>"}}) {
        SCOPED_TRACE(c.text);
        TCentreMessage m;
        ASSERT_EQ(TMessageCentre::ParseLink(c.text, m), c.link);
        if (!c.link) continue;
        EXPECT_EQ(m.company, c.company);
        EXPECT_EQ(m.program, c.program);
        EXPECT_EQ(m.documentKey, c.key);
        EXPECT_EQ(m.caption, c.caption);
    }
    TMessageCentre centre;
    int changes = 0;
    centre.OnChange = [&] { ++changes; };
    centre.Add("admin", "no link at all");
    EXPECT_EQ(centre.Messages().back().caption, "no link at all");
    EXPECT_EQ(centre.Unread(), 1u);
    centre.MarkAllRead();
    EXPECT_EQ(centre.Unread(), 0u);
    EXPECT_EQ(changes, 1);
}

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "workcenter";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
}

constexpr const char* kAdminPower = "A,Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY";
constexpr const char* kClerkPower = "A,N,N,NYNNNNNNYNNN,YNNNNNN,NNNNNNN";

// A work center over the module's diagnostic form; modules come from a folder of the test's own
// that links the build's module and holds the broken ones.
class WorkCenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TV_RVMI32C_PROBE", "1", 1);
        EnsureApplication();
    }
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("wc-modules-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path lib = fs::path(TV_BINARY_DIR) / "lib";
        fs::create_symlink(lib / "libRVMI32C.so", dir_ / "libRVMI32C.so");
        fs::create_symlink(lib / "libNEWERC.so", dir_ / "libNEWERC.so");
        // A library without the entry, and a file that is no library at all.
        fs::create_symlink(lib / "libDirudodivi.so", dir_ / "libNOENTRYC.so");
        std::ofstream(dir_ / "libBROKENC.so") << "not a shared object\n";
        programs_ = {{"RVMI32", "RVMI32", "Running volume", "RVMI32C", "RVMR32", kClerkPower},
                     {"NEWER1", "N", "Newer", "NEWERC", "", kAdminPower},
                     {"NOENT1", "N", "No entry", "NOENTRYC", "", kAdminPower},
                     {"BROKE1", "B", "Broken", "BROKENC", "", kAdminPower},
                     {"MISS01", "M", "Missing", "MISSINGC", "", kAdminPower},
                     {"NORIGHT", "R", "No right", "RVMI32C", "", ""},
                     {"SNEAKY", "S", "Outside", "../lib/RVMI32C", "", kAdminPower}};
        wc_ = std::make_unique<TWorkCenter>(TSessionInfo{"clerk", "DEMO", "DEMO", 936}, Variant(), programs_);
        wc_->SetModuleDir(dir_.string());
        wc_->HostExtra = Variant("close=free");
        wc_->OnError = [this](const std::string& text) { errors_.push_back(text); };
        wc_->OnWindowClosed = [this](const std::string& program, int code, const Variant& value) {
            closed_.push_back({program, code, value});
        };
    }
    void TearDown() override {
        wc_.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        fs::remove_all(dir_);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    static std::vector<QWidget*> ShownWindows() {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) shown.push_back(w);
        return shown;
    }

    struct Closed {
        std::string program;
        int code;
        Variant value;
    };
    fs::path dir_;
    std::vector<TProgramEntry> programs_;
    std::unique_ptr<TWorkCenter> wc_;
    std::vector<std::string> errors_;
    std::vector<Closed> closed_;
};

TEST_F(WorkCenterTest, OpensTwoWindowsOfAProgramAndForgetsEachOnceItsUserClosesIt) {
    int changes = 0;
    wc_->OnWindowsChanged = [&] { ++changes; };
    ASSERT_EQ(wc_->OpenProgram("rvmi32"), raStarted) << (errors_.empty() ? "" : errors_[0]);
    ASSERT_EQ(wc_->OpenProgram("RVMI32"), raStarted);
    ASSERT_EQ(wc_->Windows().size(), 2u);
    for (const auto& w : wc_->Windows()) {
        // Created, then shown; never closed yet.
        ASSERT_GE(w.notifications.size(), 2u);
        EXPECT_EQ(w.notifications[0], kNotifyCreated);
        EXPECT_NE(std::find(w.notifications.begin(), w.notifications.end(), kNotifyShow), w.notifications.end());
        EXPECT_EQ(std::find(w.notifications.begin(), w.notifications.end(), kNotifyClose), w.notifications.end());
        EXPECT_EQ(w.controller->GetFormVisible(), -1);
    }
    EXPECT_EQ(wc_->OpenWindowCount(), 2u);
    EXPECT_GT(changes, 0);
    // The user closes the first window with its close box.
    QWidget* first = nullptr;
    for (QWidget* w : ShownWindows())
        if (QWidget::find(static_cast<WId>(wc_->Windows().front().controller->GetFormHandle())) == w) first = w;
    ASSERT_NE(first, nullptr);
    first->close();
    Settle();
    ASSERT_EQ(wc_->Windows().size(), 1u);
    EXPECT_EQ(wc_->OpenWindowCount(), 1u);
    ASSERT_EQ(closed_.size(), 1u);
    EXPECT_EQ(closed_[0].program, "RVMI32");
    // The form's state as it went: run mode 0, and the clerk's rights only (add, edit, query
    // and the ninth right the host cannot clear).
    ASSERT_TRUE(closed_[0].value.IsArray());
    EXPECT_EQ(closed_[0].value[0].AsInteger(), 0);
    EXPECT_EQ(closed_[0].value[4].AsInteger(), 1 | 2 | 4 | 256);
    wc_->CloseAll();
    Settle();
    EXPECT_TRUE(wc_->Windows().empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(WorkCenterTest, ProgramsThatCannotStartAreReportedByNameAndTheShellGoesOn) {
    struct Case {
        const char* program;
        int answer;
        const char* named;  // the module the report names
    };
    for (const Case& c : std::vector<Case>{{"MISS01", raNoModule, "libMISSINGC.so"},
                                           {"BROKE1", raLoadFailed, "libBROKENC.so"},
                                           {"NOENT1", raNoEntry, "libNOENTRYC.so"},
                                           {"NEWER1", raInitFailed, "libNEWERC.so"},
                                           {"NORIGHT", raNoRight, "NORIGHT"},
                                           {"NOTLISTED", raNoRight, "NOTLISTED"},
                                           {"SNEAKY", raNoModule, "SNEAKY"}}) {
        SCOPED_TRACE(c.program);
        errors_.clear();
        EXPECT_EQ(wc_->OpenProgram(c.program), c.answer);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(c.program), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find(c.named), std::string::npos) << errors_[0];
        EXPECT_TRUE(wc_->Windows().empty());
    }
    // The refusal of a newer module carries its reason.
    errors_.clear();
    wc_->OpenProgram("NEWER1");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("interface 8001"), std::string::npos) << errors_[0];
    // A form that refuses to start goes as well; the shell still opens the next one.
    wc_->HostExtra = Variant("init=false;close=free");
    errors_.clear();
    EXPECT_EQ(wc_->OpenProgram("RVMI32"), raInitFailed);
    EXPECT_EQ(errors_.size(), 1u);
    Settle();
    EXPECT_TRUE(wc_->Windows().empty());
    wc_->HostExtra = Variant("close=free");
    EXPECT_EQ(wc_->OpenProgram("RVMI32"), raStarted);
}

// ExecWork as the modules call it on the host object.
TEST_F(WorkCenterTest, ExecWorkStartsProgramsRunnersAndTheMessageCentre) {
    Variant host = wc_->HostObject();
    EXPECT_EQ(host.Call("DependencyVersion").AsInteger(), 8000);
    auto exec = [&](const Variant& work, const Variant& parameter, const Variant& modes, int show, Variant* out = nullptr) {
        std::vector<Variant> args{work, parameter, modes, Variant(show), Variant()};
        const int answer = host.CallRef("ExecWork", args).AsInteger();
        if (out) *out = args[4];
        return answer;
    };
    // A second program from the first: modeless, with a pass condition and run mode 10 (form
    // mode 9) whose parameter is copied; the caller narrows the rights to query only.
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "RVMI32", 0}), VarArrayOf({0, "TK001='R503'"}),
                   VarArrayOf({10, rbQuery, "from-first"}), 2),
              raStarted);
    ASSERT_EQ(wc_->OpenWindowCount(), 1u);
    wc_->CloseAll();
    Settle();
    ASSERT_EQ(closed_.size(), 1u);
    const Variant& state = closed_[0].value;
    EXPECT_EQ(state[0].AsInteger(), 9);
    EXPECT_EQ(state[1].AsString(), "from-first");
    EXPECT_EQ(state[2].AsString(), "TK001='R503'");
    EXPECT_EQ(state[4].AsInteger(), 4 | 256);

    // Modal: the form's return value comes back in the out-parameter.
    wc_->HostExtra = Variant("close=free;modal=ok;code=7");
    Variant out;
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "RVMI32", 0}), Variant(), VarArrayOf({0, 0, Variant()}), 0, &out), raStarted);
    Settle();
    EXPECT_TRUE(wc_->Windows().empty());
    ASSERT_EQ(closed_.size(), 2u);
    EXPECT_EQ(closed_[1].code, 7);

    // Another user's or company's request is refused; a failing start the caller reports itself
    // (show kind 2) is not reported twice, a print request's (0) is.
    errors_.clear();
    EXPECT_EQ(exec(VarArrayOf({"admin", "DEMO", "RVMI32", 0}), Variant(), Variant(), 2), raNoRight);
    EXPECT_EQ(exec(VarArrayOf({"clerk", "OTHER", "RVMI32", 0}), Variant(), Variant(), 2), raNoRight);
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "MISS01", 0}), Variant(), Variant(), 2), raNoModule);
    EXPECT_TRUE(errors_.empty());
    EXPECT_NE(wc_->LastError().find("libMISSINGC.so"), std::string::npos);
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "MISS01", 0}), Variant(), Variant(), 0), raNoModule);
    EXPECT_EQ(errors_.size(), 1u);

    // The link message lands in the message centre.
    const std::string link = "<A href=\"ardx://Tarvo/DEMO/RVMI32/query/R503||20240101001\">RVMI32</A>";
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "TMCI05"}),
                   VarArrayOf({VarArrayOf({"0"}), VarArrayOf({std::string(), std::string(), link})}),
                   VarArrayOf({0, 4, Variant()}), 2),
              raStarted);
    ASSERT_EQ(wc_->MessageCentre().Messages().size(), 1u);
    EXPECT_EQ(wc_->MessageCentre().Messages()[0].documentKey, "R503||20240101001");
    EXPECT_EQ(wc_->MessageCentre().Messages()[0].sender, "clerk");
    // Without a link there is nothing to keep; opened from the list, the shell shows the centre.
    EXPECT_EQ(exec(VarArrayOf({"clerk", "DEMO", "TMCI05"}), VarArrayOf({VarArrayOf({"0"})}), Variant(), 2), raInitFailed);
    EXPECT_EQ(wc_->MessageCentre().Messages().size(), 1u);
    int shown = 0;
    wc_->OnShowMessageCentre = [&] { ++shown; };
    EXPECT_EQ(wc_->OpenProgram("TMCI05"), raStarted);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(wc_->MessageCentre().Messages().size(), 1u);
}

// Enter on a message in the message centre opens its program on the linked document: the
// key values become the program's pass condition on its document table, quoted; a link that
// names another company or a key of another shape opens nothing and says why.
TEST_F(WorkCenterTest, TheMessageCentreOpensTheProgramOnTheLinkedDocument) {
    programs_[0].documentTable = "EQTTK";
    programs_[0].keyColumns = {"TK001", "TK002"};
    wc_ = std::make_unique<TWorkCenter>(TSessionInfo{"clerk", "DEMO", "DEMO", 936}, Variant(), programs_);
    wc_->SetModuleDir(dir_.string());
    wc_->HostExtra = Variant("close=free");
    wc_->OnError = [this](const std::string& text) { errors_.push_back(text); };
    wc_->OnWindowClosed = [this](const std::string& program, int code, const Variant& value) {
        closed_.push_back({program, code, value});
    };
    struct Case {
        std::string company, key;
        std::string condition;  // empty: nothing opens
    } cases[] = {
        {"DEMO", "R503||20240101001", "EQTTK.TK001 = 'R503' AND EQTTK.TK002 = '20240101001'"},
        {"demo", "R5'3||1' OR '1'='1", "EQTTK.TK001 = 'R5''3' AND EQTTK.TK002 = '1'' OR ''1''=''1'"},
        {"DEMO", "R503", ""},
        {"DEMO", "R503||1||2", ""},
        {"OTHER", "R503||20240101001", ""},
    };
    auto* centre = Construct<TfrmMessageCentre>(nullptr);
    centre->OnOpenProgram = [this](const TCentreMessage& m) { wc_->OpenLinkedDocument(m); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company + " " + c.key);
        closed_.clear();
        errors_.clear();
        wc_->MessageCentre().Add("admin", "<A href=\"ardx://Tarvo/" + c.company + "/RVMI32/query/" + c.key + "\">RVMI32</A>");
        centre->ShowMessages(wc_->MessageCentre());
        centre->Show();
        SendKey(*centre->lvMessages, VK_RETURN);  // the newest message is the current one
        Settle();
        if (c.condition.empty()) {
            EXPECT_EQ(wc_->OpenWindowCount(), 0u);
            EXPECT_EQ(errors_.size(), 1u);
            continue;
        }
        ASSERT_EQ(wc_->OpenWindowCount(), 1u) << (errors_.empty() ? "" : errors_[0]);
        wc_->CloseAll();
        Settle();
        ASSERT_EQ(closed_.size(), 1u);
        EXPECT_EQ(closed_[0].value[2].AsString(), c.condition);
    }
    Free(centre);
}

TEST_F(WorkCenterTest, ARegisteredRunnerTakesItsProgramBeforeAnyModule) {
    TWorkRequest seen;
    RegisterWorkRunner("EQTR11", [&](TWorkRequest& r) {
        seen = r;
        r.result = Variant("rendered");
        return 0;
    });
    std::vector<Variant> args{VarArrayOf({"clerk", "DEMO", "eqtr11", 99}), Variant(),
                              VarArrayOf({6, 0, VarArrayOf({true, "R503||001"})}), Variant(0), Variant()};
    EXPECT_EQ(wc_->HostObject().CallRef("ExecWork", args).AsInteger(), 0);
    EXPECT_EQ(args[4].AsString(), "rendered");
    EXPECT_EQ(seen.program, "EQTR11");
    EXPECT_EQ(seen.window, 99u);
    EXPECT_EQ(seen.modeArray[2][1].AsString(), "R503||001");
    // A runner that fails is reported like a module.
    RegisterWorkRunner("EQTR11", [](TWorkRequest&) -> int { throw std::runtime_error("no printer"); });
    errors_.clear();
    EXPECT_EQ(wc_->OpenProgram("EQTR11"), raUnexpected);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("no printer"), std::string::npos);
    RegisterWorkRunner("EQTR11", {});
    EXPECT_EQ(FindWorkRunner("EQTR11"), nullptr);
    EXPECT_EQ(wc_->OpenProgram("EQTR11"), raNoRight);  // not in the catalogue, no runner: nothing runs
}

TEST_F(WorkCenterTest, HelpRequestsReachTheShell) {
    std::string prefix, topic;
    wc_->OnHelp = [&](const std::string& p, const std::string& t) {
        prefix = p;
        topic = t;
    };
    wc_->HostObject().Call("CallHelp", {VarArrayOf({"RVM", "14320000"})});
    EXPECT_EQ(prefix, "RVM");
    EXPECT_EQ(topic, "14320000");
}

}  // namespace
}  // namespace tv::test
