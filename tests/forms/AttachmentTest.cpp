// Files attached to documents through the attachment dialog of the host, driven from the
// master/detail window by keys: added, listed, opened and removed, the document's mark
// following; a file over the server's limit refused before anything is stored; a deleted
// document taking its files along. The same cases run with the application server in this
// process and in hubsrvd (the window's connection over the socket), on SQLite and PostgreSQL.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "annex/AnnexCF.h"
#include "annex/AnnexSvc.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListView.h"
#include "platform/ui/SendInput.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ToolBar.h"
#include "tests/forms/DocumentFormFixture_p.h"

namespace tv::test {
namespace {

using namespace std::chrono_literals;

// Chooses where the window's application server runs: InProcess keeps it in this test process,
// while Daemon starts hubsrvd in StartDaemon and hands the window a session token through the
// environment.
enum class Route { InProcess, Daemon };

// The dialog of this process, so that the test's modal service answers it.
void RegisterAnnexInProcess() {
    // The function-local static runs the lambda once per process, so the suite's many SetUp calls
    // and the screenshot test register the dialog's class only a single time.
    static const bool registered = [] {
        RegisterAutomationClass(TAnnexService::kClassName, [] { return std::make_shared<TAnnexService>(); });
        return true;
    }();
    (void)registered;
}

// backend is "sqlite" or "postgres" in the instantiation below; route picks the server's process
// for the same cases.
struct Param {
    std::string backend;
    Route route;
};

// gtest prints parameters through this overload in failure messages, e.g. "postgres through
// hubsrvd".
void PrintTo(const Param& p, std::ostream* os) { *os << p.backend << (p.route == Route::Daemon ? " through hubsrvd" : " in process"); }

// Builds the test-name suffix, e.g. {"sqlite", Route::Daemon} gives "sqlite_hubsrvd"; the
// underscore keeps the name within the characters gtest accepts, which rules out the spaces used
// by PrintTo.
std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
    return info.param.backend + (info.param.route == Route::Daemon ? "_hubsrvd" : "_inprocess");
}

// The document fixture on the back end of the parameter, the window's server in this process
// or in a hubsrvd over the same installation.
class AttachmentTest : public DocumentFormTestOn<HubTestOn<::testing::TestWithParam<Param>>> {
protected:
    // The base set-up runs first and may skip; nothing else may run then. TMPDIR is pointed inside
    // dir_ so copies opened from the store land under the test's folder, and TV_SHELL_OPEN runs
    // /bin/true so opening a file starts no real viewer. The daemon starts last, after the ini
    // carries the 1 MB limit.
    void SetUp() override {
        DocumentFormTestOn::SetUp();
        if (IsSkipped()) return;
        RegisterAnnexInProcess();
        opened_ = dir_ / "opened";
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        std::filesystem::create_directories(dir_ / "tmp");
        setenv("TV_SHELL_OPEN", "/bin/true", 1);
        // A small limit keeps the files of the test small.
        std::ofstream(dir_ / "VeltraneS.ini", std::ios::app) << "AttachmentMaxMB=1\n";
        if (GetParam().route == Route::Daemon) StartDaemon();
    }
    // Every variable SetUp or StartDaemon exported is cleared, so a later test in the same process
    // does not inherit a stale session token or temporary folder; StopDaemon returns at once when
    // no daemon runs.
    void TearDown() override {
        unsetenv("TV_SESSION_USER");
        unsetenv("TV_SESSION_TOKEN");
        unsetenv("TV_SHELL_OPEN");
        unsetenv("TMPDIR");
        StopDaemon();
        DocumentFormTestOn::TearDown();
    }
    // pid_ is 0 when no daemon was started or it was already stopped. waitpid blocks until the
    // child has exited and reaps it, and the port file is removed so the next StartDaemon cannot
    // read the old daemon's port.
    void StopDaemon() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        fs::remove(dir_ / "port");
    }

    // A hubsrvd over the test's installation, the window's session being user's.
    void StartDaemon(const std::string& user = "admin") {
        // Stopping first lets a second call replace the admin daemon started in SetUp, as the
        // viewer test does. GTEST_SKIP here returns from this helper only, but marks the test as
        // skipped.
        StopDaemon();
        if (std::string(TV_HUBSRVD).empty()) GTEST_SKIP() << "hubsrvd is not built";
        const fs::path config = dir_ / "hubsrvd.ini";
        // The daemon's database is the fixture's own: the PostgreSQL DSN, or the SQLite files
        // under dir_, so rows the test writes through Db() are those hubsrvd reads.
        std::string db = Postgres() ? "MainDBType=POSTGRESQL\nMainConnectString=" + pg_->Dsn() + "\n"
                                    : "MainDBType=SQLITE\nDataDir=" + dir_.string() + "\n";
        // The daemon gets the same AttachmentMaxMB=1 as the in-process server, so both routes
        // refuse the same sizes.
        std::ofstream(config) << "[DBE Setting]\n" << db << "AttachmentMaxMB=1\n[Network]\nListenAddress=127.0.0.2\n"
                              << "Threads=2\nCallsPerSecond=0\nLogFile=" << (dir_ / "hubsrvd.log").string() << "\n";
        const std::string portFile = (dir_ / "port").string();
        // The child replaces itself with hubsrvd given port 0 and a port file; the port actually
        // used is read back from that file. _exit(127) ends the child if execl fails, so it never
        // runs on into the test runner's code.
        pid_ = fork();
        if (pid_ == 0) {
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", config.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int port = 0;
        // Polls at most 200 times 50 ms, about 10 seconds, for the port file before reading a
        // number from it.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(50ms);
        std::ifstream in(portFile);
        ASSERT_TRUE(in >> port) << "hubsrvd did not start";
        // Points the client's connection settings at the daemon, in CRLF lines, with the
        // user-interface code page 936.
        WriteFile(dir_ / "client" / "VeltraneC.ini", "[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=" +
                                                         std::to_string(port) + "\r\n[CodePage]\r\nUICodePage=936\r\n");
        // A direct login as user with the password "secret-" plus the user name obtains a token;
        // the two variables set below carry that user and token to the window's session.
        TSocketConnection login(nullptr);
        login.SetAddress("127.0.0.2");
        login.SetPort(port);
        login.SetServerName("HubSrv1.Class1");
        login.SetUserName(user);
        login.SetPassword("secret-" + user);
        login.SetConnected(true);
        const std::string token = login.IssuedToken();
        ASSERT_FALSE(token.empty());
        setenv("TV_SESSION_USER", user.c_str(), 1);
        setenv("TV_SESSION_TOKEN", token.c_str(), 1);
    }

    // IsLocalServer must match the route, proving which server the window talks to. processEvents
    // lets the window react to the located record, e.g. refresh the attachment mark.
    TfrmTestDocument* OpenAt(const std::string& number) {
        TfrmTestDocument* f = OpenDocumentForm();
        EXPECT_EQ(f->Module()->IsLocalServer(), GetParam().route == Route::InProcess);
        EXPECT_TRUE(f->Module()->cdsMain->Locate("TK002", Variant(number)));
        QApplication::processEvents();
        return f;
    }
    // A file of the workstation with size bytes.
    fs::path MakeFile(const std::string& name, std::size_t size, char fill = 'x') {
        const fs::path p = dir_ / "files" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(size, fill);
        return p;
    }
    // The mark is the checked state of the attachment button.
    static bool Marked(TfrmTestDocument* f) { return f->btnAttach->Button()->isChecked(); }
    // Clicks the attachment button; the dialog, once shown, is handed to act.
    void WithDialog(TfrmTestDocument* f, std::function<void(TfrmAnnex&)> act) {
        bool shown = false;
        dialogs.AnswerForm([&](TForm& form) {
            shown = true;
            auto* annex = dynamic_cast<TfrmAnnex*>(&form);
            ASSERT_NE(annex, nullptr);
            act(*annex);
            if (annex->ModalResult() == mrNone) SendKey(*annex, VK_ESCAPE);
        });
        SendClick(*f->btnAttach, mbLeft, {}, 4, 4);
        // The window manager gives the document window back its activation.
        f->Widget()->activateWindow();
        QApplication::processEvents();
        EXPECT_TRUE(shown);
    }
    // The list focused with its first file selected alone.
    static void FocusList(TfrmAnnex& d) {
        d.lvFiles->SetFocus();
        for (int i = 0; i < d.lvFiles->Items()->Count(); ++i) d.lvFiles->SetSelected(i, i == 0);
        QApplication::processEvents();
    }
    // Typing the path and pressing Enter adds the file; the box is emptied on success and keeps
    // the text on refusal, as the tests check.
    static void TypeFile(TfrmAnnex& d, const fs::path& file) {
        d.edFile->SetFocus();
        QApplication::processEvents();
        SendChars(*d.edFile, file.string());
        SendKey(*d.edFile, VK_RETURN);
    }
    std::string Stored(const std::string& key, const std::string& name) {
        return One("SELECT LENGTH(D.TF005) FROM ATTACH A JOIN ANXTF D ON D.TF001 = A.Parent AND D.TF002 = A.CompanyID "
                   "AND D.TF003 = A.KeyValues AND D.TF004 = A.FileName WHERE A.Parent = 'RVMI32' AND A.CompanyID = "
                   "'DEMO' AND A.KeyValues = ? AND A.FileName = ?",
                   {Variant(key), Variant(name)});
    }

    fs::path opened_;
    // Process id of the running hubsrvd, 0 when none runs.
    pid_t pid_ = 0;
};

TEST_P(AttachmentTest, FilesAreAddedListedOpenedAndRemovedThroughTheDialog) {
    TfrmTestDocument* f = OpenAt("20240112001");
    // The attachment key joins the document's type R501 and its number with "||".
    const std::string key = "R501||20240112001";
    ASSERT_EQ(f->AttachmentKey(), key);
    EXPECT_FALSE(f->HasAttachment());
    EXPECT_FALSE(Marked(f));
    const fs::path photo = MakeFile("meter.jpg", 5000, 'p');
    const fs::path note = MakeFile("note.txt", 12, 'n');

    // Two files are added in order, so meter.jpg is listed first with type "JPG" taken from its
    // extension and its size of 5000 bytes; note.txt, added last, is the one selected when Enter
    // is pressed in the list.
    WithDialog(f, [&](TfrmAnnex& d) {
        EXPECT_TRUE(d.Files().empty());
        TypeFile(d, photo);
        TypeFile(d, note);
        ASSERT_EQ(d.Files().size(), 2u);
        EXPECT_EQ(d.Files()[0].fileName, "meter.jpg");
        EXPECT_EQ(d.Files()[0].type, "JPG");
        EXPECT_EQ(d.Files()[0].size, 5000);
        EXPECT_EQ(d.lvFiles->Items()->Count(), 2);
        EXPECT_TRUE(d.edFile->Text().empty());
        // The file just added is the one selected; Enter in the list opens it.
        d.lvFiles->SetFocus();
        QApplication::processEvents();
        SendKey(*d.lvFiles, VK_RETURN);
    });
    EXPECT_EQ(Stored(key, "meter.jpg"), "5000");
    EXPECT_EQ(Stored(key, "note.txt"), "12");
    // The bytes are the attachment calls' alone: client SQL reads the list, not the files.
    const Variant listed = f->Brokers->SimpleSql("SELECT FileName FROM ATTACH WHERE KeyValues = " + QuotedStr(key), "FileName");
    ASSERT_TRUE(listed.IsArray());
    EXPECT_EQ(listed.HighBound(1) - listed.LowBound(1) + 1, 2);
    // Client SQL over ANXTF may either throw or return no rows; the empty catch lets both outcomes
    // pass, and the check below fails only when rows of bytes come back.
    Variant bytes;
    try {
        bytes = f->Brokers->SimpleSql("SELECT TF005 FROM ANXTF", "TF005");
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(bytes.IsArray() && bytes.HighBound(1) >= bytes.LowBound(1));
    // Opened from the server's store into the user's temporary folder.
    int copies = 0;
    // Only note.txt, the selected file, was opened, so exactly one copy of 12 bytes must exist in
    // the user's open folder.
    for (const auto& e : fs::recursive_directory_iterator(TfrmAnnex::OpenFolder("admin")))
        if (e.is_regular_file()) {
            ++copies;
            EXPECT_EQ(e.path().filename(), "note.txt");
            EXPECT_EQ(fs::file_size(e.path()), 12u);
        }
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(f->HasAttachment());
    EXPECT_TRUE(Marked(f));
    // The mark follows the current document.
    ASSERT_TRUE(f->Module()->cdsMain->Locate("TK002", Variant("20240110001")));
    QApplication::processEvents();
    EXPECT_TRUE(Marked(f));
    f->Module()->cdsMain->Locate("TK002", Variant("20240112001"));

    // Delete removes the selected file after the question; "no" keeps it.
    for (int answer : {mrNo, mrYes}) {
        WithDialog(f, [&](TfrmAnnex& d) {
            ASSERT_EQ(d.Files().size(), 2u);
            FocusList(d);
            dialogs.Answer(answer);
            SendKey(*d.lvFiles, VK_DELETE);
            EXPECT_EQ(d.Files().size(), answer == mrYes ? 1u : 2u);
        });
    }
    EXPECT_EQ(Stored(key, "meter.jpg"), "<none>");
    EXPECT_EQ(Stored(key, "note.txt"), "12");
    // The answer is queued before Delete is sent, so the question finds it waiting; the remaining
    // file, note.txt, goes and the mark turns off.
    WithDialog(f, [&](TfrmAnnex& d) {
        dialogs.Answer(mrYes);
        FocusList(d);
        SendKey(*d.lvFiles, VK_DELETE);
        EXPECT_TRUE(d.Files().empty());
    });
    EXPECT_FALSE(f->HasAttachment());
    EXPECT_FALSE(Marked(f));
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_P(AttachmentTest, AFileOverTheServersLimitIsRefusedBeforeAnythingIsStored) {
    TfrmTestDocument* f = OpenAt("20240112001");
    const std::string key = "R501||20240112001";
    struct Case {
        std::size_t size;
        bool stored;
    };
    // With AttachmentMaxMB=1 the limit is 1 << 20 = 1048576 bytes and inclusive: exactly 1048576
    // is stored, 1048577 and 3 MB are refused. Each file's name carries its size, e.g.
    // "scan-1048577.pdf".
    for (const Case& c : std::vector<Case>{{1u << 20, true}, {(1u << 20) + 1, false}, {3u << 20, false}}) {
        const std::string name = "scan-" + std::to_string(c.size) + ".pdf";
        const fs::path file = MakeFile(name, c.size);
        // Clearing the recorded dialogs makes Dialogs() below hold only this case's messages.
        dialogs.Clear();
        WithDialog(f, [&](TfrmAnnex& d) {
            // Only a refused size raises an error message, which the queued OK answers.
            if (!c.stored) dialogs.Answer(mrOk);
            TypeFile(d, file);
            EXPECT_EQ(d.Files().size(), c.stored ? 1u : 0u) << c.size;
            // A refused file stays in the box, so the user sees what was refused.
            EXPECT_EQ(d.edFile->Text().empty(), c.stored) << c.size;
        });
        EXPECT_EQ(Stored(key, name), c.stored ? std::to_string(c.size) : std::string("<none>")) << c.size;
        const auto messages = dialogs.Dialogs();
        if (c.stored) {
            EXPECT_TRUE(messages.empty()) << c.size;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.size;
            // The refusal names the file and the limit, found as the text " 1 MB".
            EXPECT_NE(messages[0].text.find(name), std::string::npos) << messages[0].text;
            EXPECT_NE(messages[0].text.find(" 1 MB"), std::string::npos) << messages[0].text;
        }
        // Remove the stored one so that the next case starts from an empty list.
        if (c.stored) {
            // Called on the server directly so the next case starts with an empty list without
            // opening the dialog again.
            f->Module()->AppServer.Call("RemoveAttachment", {Variant("RVMI32"), Variant(key), Variant(name)});
        }
    }
    // The server holds the limit itself, whoever calls it.
    EXPECT_THROW(f->Module()->AppServer.Call("PutAttachment", {Variant("RVMI32"), Variant(key), Variant("big.bin"),
                                                                Variant::FromBytes(std::string((1u << 20) + 1, 'b')),
                                                                Variant(std::string())}),
                 Exception);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues = ?", {Variant(key)}), "0");
}

TEST_P(AttachmentTest, TheServerRefusesOtherProgramsUnknownDocumentsAndPathNames) {
    TfrmTestDocument* f = OpenAt("20240112001");
    Variant server = f->Module()->AppServer;
    const Variant bytes = Variant::FromBytes("abc");
    struct Case {
        const char* program;
        const char* key;
        const char* name;
    };
    // Each case varies one argument from a valid call: another program, an unknown document
    // number, a key without "||" and a number, and file names with "..", a slash, or empty.
    for (const Case& c : std::vector<Case>{{"OTHER", "R501||20240112001", "a.txt"},
                                           {"RVMI32", "R501||29991231999", "a.txt"},
                                           {"RVMI32", "R501", "a.txt"},
                                           {"RVMI32", "R501||20240112001", "../a.txt"},
                                           {"RVMI32", "R501||20240112001", "sub/a.txt"},
                                           {"RVMI32", "R501||20240112001", ".."},
                                           {"RVMI32", "R501||20240112001", ""}}) {
        EXPECT_THROW(server.Call("PutAttachment", {Variant(c.program), Variant(c.key), Variant(c.name), bytes,
                                                   Variant(std::string())}),
                     Exception)
            << c.program << " " << c.key << " " << c.name;
    }
    // Only the demo document's key may have rows, so no refused call stored anything.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues <> 'R501||20240110001'"), "0");
    // The demo's own file is listed only for its program.
    const Variant list = server.Call("ListAttachments", {Variant("RVMI32"), Variant("R501||20240110001")});
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(list.HighBound(1) - list.LowBound(1) + 1, 1);
    // The same key under another program throws instead of returning an empty list.
    EXPECT_THROW(server.Call("ListAttachments", {Variant("OTHER"), Variant("R501||20240110001")}), Exception);
}

TEST_P(AttachmentTest, AUserWithoutTheEditRightSeesTheFilesButCannotChangeThem) {
    // In the daemon route the session must belong to viewer, so the admin daemon from SetUp is
    // replaced.
    if (GetParam().route == Route::Daemon) StartDaemon("viewer");
    TfrmTestDocument* f = OpenDocumentForm("1=1", 0, "viewer");
    ASSERT_TRUE(f->Module()->cdsMain->Locate("TK002", Variant("20240110001")));
    const std::string key = "R501||20240110001";
    const fs::path file = MakeFile("mine.txt", 10);
    // Three answers are queued in order: OK for the refusal of the added file, Yes for the delete
    // question, OK for the refusal that follows; the list still holds the demo's photo afterwards.
    WithDialog(f, [&](TfrmAnnex& d) {
        ASSERT_EQ(d.Files().size(), 1u);  // the demo's photo
        dialogs.Answer(mrOk);
        TypeFile(d, file);
        FocusList(d);
        dialogs.Answer(mrYes);
        dialogs.Answer(mrOk);
        SendKey(*d.lvFiles, VK_DELETE);
        EXPECT_EQ(d.Files().size(), 1u);
    });
    const auto shown = dialogs.Dialogs();
    // Index 1 is the delete question; the two errors surround it.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].type, mtError);
    EXPECT_EQ(shown[2].type, mtError);
    EXPECT_EQ(Stored(key, "mine.txt"), "<none>");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues = ?", {Variant(key)}), "1");
}

TEST_P(AttachmentTest, DeletingADocumentTakesItsFilesAlong) {
    const std::string other = "20240113001", otherKey = "R501||" + other;
    // A second document is inserted straight into EQTTK so the later part can delete a document
    // the window never attached anything to.
    Db()->Exec("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, COMPANY, CREATOR, FLAG) VALUES ('R501', ?, '20240113', "
               "'N', 'DEMO', 'admin', 1)",
               {Variant(other)});
    TfrmTestDocument* f = OpenAt("20240112001");
    const std::string key = "R501||20240112001";
    const fs::path file = MakeFile("reading.csv", 300);
    WithDialog(f, [&](TfrmAnnex& d) { TypeFile(d, file); });
    ASSERT_EQ(Stored(key, "reading.csv"), "300");
    ASSERT_TRUE(f->HasAttachment());
    dialogs.Answer(mrOk);
    // F8 deletes the current document after the question answered by the queued OK, recorded as "C
    // 000001"; its list rows and the window's set of keys with files are gone with it.
    SendKey(*f, VK_F8);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000001"});
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK WHERE TK002 = '20240112001'"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues = ?", {Variant(key)}), "0");
    EXPECT_EQ(f->AttachmentKeys().count(key), 0u);

    // A file another workstation attached after this window read its list goes as well.
    Db()->Exec("INSERT INTO ATTACH (Parent, CompanyID, KeyValues, FileName) VALUES ('RVMI32', 'DEMO', ?, 'late.txt')",
               {Variant(otherKey)});
    Db()->Exec("INSERT INTO ANXTF (TF001, TF002, TF003, TF004, TF005) VALUES ('RVMI32', 'DEMO', ?, 'late.txt', ?)",
               {Variant(otherKey), Variant::FromBytes("late")});
    ASSERT_TRUE(f->Module()->cdsMain->Locate("TK002", Variant(other)));
    EXPECT_FALSE(f->HasAttachment());
    dialogs.Answer(mrOk);
    SendKey(*f, VK_F8);
    EXPECT_EQ(TakeCodes(), std::vector<std::string>{"C 000001"});
    EXPECT_EQ(One("SELECT COUNT(*) FROM EQTTK WHERE TK002 = ?", {Variant(other)}), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ATTACH WHERE KeyValues = ?", {Variant(otherKey)}), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ANXTF WHERE TF003 IN (?, ?)", {Variant(key), Variant(otherKey)}), "0");
}

// Every back end runs with both routes, four combinations in all.
INSTANTIATE_TEST_SUITE_P(Routes, AttachmentTest,
                         ::testing::Values(Param{"sqlite", Route::InProcess}, Param{"sqlite", Route::Daemon},
                                           Param{"postgres", Route::InProcess}, Param{"postgres", Route::Daemon}),
                         ParamName);

// Draws only, over the SQLite back end, with the server in process.
class AnnexScreenshotTest : public DocumentFormTest {};

TEST_P(AnnexScreenshotTest, DrawsTheDialogInEachCodePage) {
    RegisterAnnexInProcess();
    setenv("TV_SHELL_OPEN", "/bin/true", 1);
    struct Case {
        int system;
        std::string ui, file, addCaption;
    };
    // Each case gives the system code page, the user-interface code page, the picture's file name
    // and the expected caption of the add button.
    for (const Case& c : std::vector<Case>{{936, "936", "annex-936", "加入(&A)"},
                                           {950, "950", "annex-950", "加入(&A)"},
                                           {936, "437", "annex-437", "&Add"}}) {
        UseCodePages(c.system, c.ui);
        const fs::path eng = dir_ / "client" / "MultiLanguage" / "ENG";
        fs::create_directories(eng);
        // The English package is copied in every case; the expected captions show it applies only
        // with UI page 437, while 936 and 950 keep the Chinese text.
        fs::copy_file(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG/TfrmAnnex.Lng", eng / "TfrmAnnex.Lng",
                      fs::copy_options::overwrite_existing);
        TfrmTestDocument* f = OpenDocumentForm();
        ASSERT_TRUE(f->Module()->cdsMain->Locate("TK002", Variant("20240110001")));
        QApplication::processEvents();
        dialogs.AnswerForm([&](TForm& form) {
            auto& d = dynamic_cast<TfrmAnnex&>(form);
            // The caption is decoded with 950 only for the 950 case; the English caption is plain
            // ASCII, so decoding it as 936 gives "&Add" unchanged.
            const int page = c.ui == "950" ? 950 : 936;
            EXPECT_EQ(ToUtf8(d.btnAdd->Caption(), page), c.addCaption) << c.ui;
            ASSERT_EQ(d.Files().size(), 1u);
            d.edFile->SetText("/home/clerk/readings/meter-20240110.jpg");
            QApplication::processEvents();
            const QPixmap picture = d.Widget()->window()->grab();
            const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
            QDir().mkpath(dir);
            EXPECT_TRUE(picture.save(dir + "/" + QString::fromStdString(c.file) + ".png")) << c.file;
            d.SetModalResult(mrOk);
        });
        // Pending() of 0 proves the queued answer was used, i.e. the dialog opened.
        f->btnAttach->Click();
        EXPECT_EQ(dialogs.Pending(), 0u) << c.ui;
        // Closing and flushing deferred deletions destroys the window before the next code page
        // opens a fresh one.
        f->Close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    unsetenv("TV_SHELL_OPEN");
}

INSTANTIATE_TEST_SUITE_P(Backends, AnnexScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace tv::test
