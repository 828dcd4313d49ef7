// The running-volume report program: demo documents printed to PDF files through the host's
// counter service and read back with pdftotext, the print count, the preview window driven by
// its keys, and the requests it refuses. Runs on SQLite and, when a cluster is given, PostgreSQL.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/automation/AutoObject.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"
#include "reports/ReportPreviewCF.h"
#include "reports/ReportProgram.h"
#include "reports/RunningVolumeReport.h"
#include "services/HostServices.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {
namespace {

// Runs pdftotext with -layout so each printed row stays on one output line, which lets the totals
// check read both unit sums from a single line; the text comes from stdout ("-") in 4096-byte
// chunks and stderr is discarded. If popen fails or the PDF is missing, the result is empty or
// short, so the callers' find checks fail instead of the test crashing.
std::string PdfText(const fs::path& pdf) {
    std::string out;
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' - 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // The exit status is not checked; a failed conversion shows up only as missing text.
        pclose(p);
    }
    return out;
}

// Each parameterized run gets its own scratch folder dir_ and back end from HubBackendTest, plus
// host services opened as user admin in company DEMO.
class ReportProgramTest : public HubBackendTest {
protected:
    void SetUp() override {
        HubBackendTest::SetUp();
        // When the base skips this back end, no services are built, and gtest does not run the
        // test body.
        if (IsSkipped()) return;
        services_ = std::make_unique<THostServices>("admin", "DEMO");
    }
    void TearDown() override {
        // The services are released before the base's teardown runs, so none of them outlives it.
        services_.reset();
        HubBackendTest::TearDown();
    }
    // Needs services_ from SetUp for the counter. Output goes into the test's own folder, and the
    // screen code page defaults to 936; callers pass 950 or 437 for the other languages.
    TReportContext Context(const std::string& pdf, int uiCodePage = 936) const {
        TReportContext c;
        c.user = "admin";
        c.company = "DEMO";
        c.database = "DEMO";
        c.counter = services_->Counter();
        c.outputPath = (dir_ / pdf).string();
        c.uiCodePage = uiCodePage;
        return c;
    }
    // The print request as a document window sends it through the host's work runner.
    static Variant Modes(bool preview, const std::string& type, const std::string& number) {
        // The innermost pair is the document's type and number, and the flag before it chooses
        // preview (true) or a direct print (false).
        return Variant::ArrayOf({6, 0, Variant::ArrayOf({Variant(preview), Variant::ArrayOf({Variant(type), Variant(number)})})});
    }
    // Reads TK006 of the header row keyed by type and number; the tests compare it as text ("0",
    // "1", "2").
    std::string PrintCount(const std::string& type, const std::string& number) const {
        return One("SELECT TK006 FROM EQTTK WHERE TK001 = ? AND TK002 = ?", {type, number});
    }
    std::string One(const std::string& sql, const SqlParams& params) const { return HubBackendTest::One(*Db(), sql, params); }

    // use_ installs modal_ as the modal service; it is declared after modal_, so it is built after
    // it and destroyed before it.
    TScriptedModalService modal_;
    ScopedModalService use_{modal_};
    // The next modal form, activated as the window system would before the user types.
    void Answer(std::function<void(TForm&)> act) {
        // act is captured by value because the answer runs later, when the program shows its modal
        // form.
        modal_.AnswerForm([act](TForm& f) {
            f.Widget()->activateWindow();
            // Delivers the activation before act sends keys, so the keys reach the active form.
            QApplication::processEvents();
            act(f);
        });
    }
    // Stays null when SetUp skipped the back end.
    std::unique_ptr<THostServices> services_;
};

TEST_P(ReportProgramTest, PrintsTheDocumentAndCountsThePrint) {
    struct Case {
        const char* number;
        int ui;
        std::vector<std::string> shown;  // UTF-8 texts the PDF must hold
    };
    // Counts traced: 20240110001 is printed in the first case (count 1) and again in the third
    // (count 2, hence "Print no.: 2"); 20240112001 is printed twice in the second case (count 2).
    // These are the values checked after the loop.
    const std::vector<Case> cases = {
        {"20240110001", 936, {"泰沃示范公司", "设备运行量单", "20240110001", "设备运行量单", "EQ-001", "数控车床", "2024/01/02 08:00",
                              "2024/01/10 08:00", "64", "1,136", "1,200", "HR", "已审核", "打印次数: 1", "合计: 1 笔"}},
        {"20240112001", 936, {"EQ-004", "空压机", "60", "860", "未审核", "打印次数: 2"}},
        {"20240110001", 437, {"Tarvo Demo Co.", "Equipment Running Volume", "APPROVED", "EQ-001", "1,200", "Print no.: 2"}},
    };
    for (const Case& c : cases) {
        // The file name holds the number and the code page, for example "doc-20240110001-936.pdf",
        // so the two prints of 20240110001 in different languages do not overwrite each other.
        const std::string pdf = std::string("doc-") + c.number + "-" + std::to_string(c.ui) + ".pdf";
        // The second document is printed twice: the count goes on from what is stored.
        const int times = std::string(c.number) == "20240112001" ? 2 : 1;
        // Both prints of the second document write the same file; the text read afterwards is the
        // second print's, with count 2.
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(RunReportProgram("EQTR11", Context(pdf, c.ui), Variant(), Modes(false, "R501", c.number)), 0);
        const std::string text = PdfText(dir_ / pdf);
        // Kept beside the window pictures, to be looked at (once: the back ends run side by side).
        if (!Postgres()) {
            fs::create_directories(fs::path(TV_BINARY_DIR) / "screenshots");
            fs::copy_file(dir_ / pdf, fs::path(TV_BINARY_DIR) / "screenshots" / ("EQTR11-" + pdf),
                          fs::copy_options::overwrite_existing);
        }
        // Each expected text only has to occur somewhere in the PDF text; on failure the whole
        // text is printed so the cause can be seen.
        for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.number << " lacks " << s << "\n" << text;
    }
    EXPECT_EQ(PrintCount("R501", "20240110001"), "2");
    EXPECT_EQ(PrintCount("R501", "20240112001"), "2");
    // A direct print with valid keys opens no dialog at all.
    EXPECT_EQ(modal_.Shown().size(), 0u);
}

TEST_P(ReportProgramTest, RequestsThatNameNoDocument) {
    struct Case {
        const char* what;
        std::string code;
        Variant parameter, modes;
        int answer;
        bool message;
    };
    // The expected answer is -1 for another program's code and -6 for a request that names no
    // usable document. Only the unknown and quoted keys show a message. The last case carries the
    // request in the parameter, with modes that hold no document, and is the only one expected to
    // answer 0.
    const std::vector<Case> cases = {
        {"another program", "EQTR99", Variant(), Modes(false, "R501", "20240110001"), -1, false},
        {"no keys", "EQTR11", Variant(), Variant::ArrayOf({6, 0, Variant::ArrayOf({Variant(false)})}), -6, false},
        {"a key missing", "EQTR11", Variant(), Modes(false, "R501", ""), -6, false},
        {"no such document", "EQTR11", Variant(), Modes(false, "R501", "29991231001"), -6, true},
        {"a quote in the key", "EQTR11", Variant(), Modes(false, "R5'1", "20240110001' OR '1'='1"), -6, true},
        // The request as the parameter itself (a program started with it directly).
        {"the parameter", "EQTR11", Variant::ArrayOf({Variant(false), Variant::ArrayOf({Variant("R501"), Variant("20240110001")})}),
         Variant::ArrayOf({0, 4, Variant()}), 0, false},
    };
    for (const Case& c : cases) {
        // Cleared per case, so Shown() counts only this case's dialogs.
        modal_.Clear();
        // An OK answer is queued only where a message is expected.
        if (c.message) modal_.Answer(mrOk);
        // Every case writes to the same "refused.pdf"; only the answer and the dialogs are
        // checked.
        EXPECT_EQ(RunReportProgram(c.code, Context("refused.pdf"), c.parameter, c.modes), c.answer) << c.what;
        EXPECT_EQ(modal_.Shown().size(), c.message ? 1u : 0u) << c.what;
    }
    // This also shows that the quoted key in the fifth case did not count the real document.
    EXPECT_EQ(PrintCount("R501", "20240110001"), "1");  // only the last case printed
}

TEST_P(ReportProgramTest, PreviewPrintsOnCtrlPAndClosesOnEscape) {
    int pages = 0;
    // dynamic_cast to a reference throws std::bad_cast if the modal form is not the preview
    // window, which fails the test.
    Answer([&](TForm& f) {
        auto& w = dynamic_cast<TfrmReportPreview&>(f);
        pages = w.PageCount();
        SendKey(f, VK_ESCAPE);
    });
    EXPECT_EQ(RunReportProgram("EQTR11", Context("preview.pdf"), Variant(), Modes(true, "R501", "20240110001")), 0);
    EXPECT_EQ(pages, 1);
    // This must be checked before the second run, which writes the same file name.
    EXPECT_FALSE(fs::exists(dir_ / "preview.pdf"));  // looked at, not printed
    EXPECT_EQ(PrintCount("R501", "20240110001"), "0");

    // Ctrl+P in the preview prints to the context's output path and counts the print, unlike
    // Escape above.
    Answer([&](TForm& f) { SendKey(f, 'P', {ssCtrl}); });
    EXPECT_EQ(RunReportProgram("EQTR11", Context("preview.pdf"), Variant(), Modes(true, "R501", "20240110001")), 0);
    EXPECT_NE(PdfText(dir_ / "preview.pdf").find("EQ-001"), std::string::npos);
    EXPECT_EQ(PrintCount("R501", "20240110001"), "1");
}

TEST_P(ReportProgramTest, PreviewPicturesInEachCodePage) {
    // Points ClientPath at the test's client folder; setenv with overwrite 1 makes the host read
    // this registry file instead of any earlier one.
    std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                         << (dir_ / "client").string() << "/\n";
    setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    fs::create_directories(dir_ / "client" / "MultiLanguage");
    // Only the ENG package is copied; the 936 and 950 captions are expected in Chinese.
    fs::copy(fs::path(TV_SOURCE_DIR) / "host/reports/resources/MultiLanguage/ENG", dir_ / "client" / "MultiLanguage" / "ENG");
    for (int cp : {936, 950, 437}) {
        // Rewritten before every run so the preview reads this loop's code page; the lines end in
        // CRLF.
        std::ofstream(dir_ / "client" / "VeltraneC.ini") << "[CodePage]\r\nUICodePage=" << cp << "\r\n";
        std::string print;
        Answer([&](TForm& f) {
            auto& w = dynamic_cast<TfrmReportPreview&>(f);
            // For 950 the caption is converted with ToUtf8 from code page 950, so it can be
            // compared with the UTF-8 literal at the end of the loop.
            print = cp == 950 ? ToUtf8(w.btnPrint->Caption(), 950) : U(w.btnPrint->Caption());
            const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots";
            fs::create_directories(out);
            // The "_pg" suffix keeps the two back ends' pictures apart in the shared screenshots
            // folder.
            const std::string name = "ReportPreview_" + std::to_string(cp) + (Postgres() ? "_pg" : "") + ".png";
            EXPECT_TRUE(f.Widget()->grab().save(QString::fromStdString((out / name).string())));
            SendKey(f, VK_ESCAPE);
        });
        EXPECT_EQ(RunReportProgram("EQTR11", Context("p.pdf", cp), Variant(), Modes(true, "R501", "20240112001")), 0);
        // 936 and 950 expect the same UTF-8 text after conversion, and 437 the English caption.
        EXPECT_EQ(print, cp == 437 ? "Print  Ctrl+P" : "打印 Ctrl+P") << cp;  // BIG5 bytes on the BIG5 screen
    }
}

TEST_P(ReportProgramTest, ManyLinesTakeSeveralPagesAndTotalsPerUnit) {
    {
        // The braces end db's lifetime before the report program runs.
        auto db = Db();
        // Lines "0002" to "0045" add 44 rows to the demo document, giving the 45 lines in the
        // total. Each row has 10 in TL008 and unit KM, so the KM sum is 44 × 10 = 440, and "%04d"
        // fits line[8] with its terminator.
        for (int i = 2; i <= 45; ++i) {
            char line[8];
            std::snprintf(line, sizeof line, "%04d", i);
            db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL008, TL009, TL010, TL011, TL014, COMPANY)"
                     " VALUES ('R501', '20240110001', ?, 'EQ-002', ?, 10, 0, 10, 'KM', 'Y', 'DEMO')",
                     {Variant(std::string(line)), Variant("forklift")});
        }
    }
    // Code page 437 gives the English "Page 3 of 3" and "Total:" texts searched for below.
    ASSERT_EQ(RunReportProgram("EQTR11", Context("long.pdf", 437), Variant(), Modes(false, "R501", "20240110001")), 0);
    const std::string text = PdfText(dir_ / "long.pdf");
    EXPECT_NE(text.find("Page 3 of 3"), std::string::npos) << text;
    EXPECT_NE(text.find("0045"), std::string::npos);
    // 64 hours and 440 km are not added together.
    const auto at = text.find("Total: 45 line(s)");
    ASSERT_NE(at, std::string::npos) << text;
    // The total line runs from "Total:" to the next newline; with -layout the sum for each unit is
    // on that line.
    const std::string total = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(total.find(" 64 HR"), std::string::npos) << total;
    EXPECT_NE(total.find(" 440 KM"), std::string::npos) << total;
}

// Pictures of the pages for a reader elsewhere: one file per printed page, drawn (not blank),
// in page order, uncounted; a folder outside the scratch areas is refused and stays untouched.
TEST_P(ReportProgramTest, PicturesOfThePagesGoOnlyToAScratchFolder) {
    {
        // The same 44 added lines as in the page test, so the document again takes three pages.
        auto db = Db();
        for (int i = 2; i <= 45; ++i) {
            char line[8];
            std::snprintf(line, sizeof line, "%04d", i);
            db->Exec("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL008, TL009, TL010, TL011, TL014, COMPANY)"
                     " VALUES ('R501', '20240110001', ?, 'EQ-002', ?, 10, 0, 10, 'KM', 'Y', 'DEMO')",
                     {Variant(std::string(line)), Variant("forklift")});
        }
    }
    const std::string before = PrintCount("R501", "20240110001");
    // The work item holds the document keys, the picture type, the target path prefix, 96 (the
    // resolution the page sizes are checked against) and "<New>", wrapped in the request array.
    auto pictures = [&](const fs::path& target, int type) {
        const Variant work = Variant::ArrayOf({Variant::ArrayOf({Variant("R501"), Variant("20240110001")}), type,
                                               target.string(), 96, "<New>"});
        return RunReportProgram("EQTR11", Context("unused.pdf", 437), Variant(), Variant::ArrayOf({11, 0, work}));
    };
    // Gives an empty list when the folder does not exist. Sorting puts files[i] in page order,
    // because the page numbers are zero-padded.
    auto written = [](const fs::path& folder) {
        std::vector<fs::path> files;
        if (fs::is_directory(folder))
            for (const auto& f : fs::directory_iterator(folder)) files.push_back(f.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    // The folder under the test's profile is the one the program is expected to accept.
    const fs::path scratch = dir_ / "profile" / "c_temp" / "DEMO";
    fs::create_directories(scratch);
    struct Case {
        int type;
        const char* extension;
    };
    // Picture type 2 writes ".PNG" files and type 1 ".JPG" files.
    for (const Case& c : {Case{2, ".PNG"}, Case{1, ".JPG"}}) {
        // Emptied first so the count of three refers to this run only.
        for (const auto& f : written(scratch)) fs::remove(f);
        ASSERT_EQ(pictures(scratch / "R501-20240110001", c.type), 0) << c.extension;
        const auto files = written(scratch);
        ASSERT_EQ(files.size(), 3u) << c.extension;  // as the printed document: "Page 3 of 3"
        for (std::size_t i = 0; i < files.size(); ++i) {
            char name[64];
            // "%03zu" numbers the pages from 1, for example "R501-20240110001-001.PNG".
            std::snprintf(name, sizeof name, "R501-20240110001-%03zu%s", i + 1, c.extension);
            EXPECT_EQ(files[i].filename().string(), name);
            QImage page(QString::fromStdString(files[i].string()));
            ASSERT_FALSE(page.isNull()) << files[i];
            if (i == 0) page.save(QString::fromStdString((fs::path(TV_BINARY_DIR) / "screenshots" / ("EQTR11-picture" + std::string(c.extension))).string()));
            // 297 mm × 96 / 25.4 ≈ 1122.5 px wide and 210 mm ≈ 793.7 px high, each within 2 px.
            EXPECT_NEAR(page.width(), 297 * 96 / 25.4, 2);  // A4 landscape at the asked resolution
            EXPECT_NEAR(page.height(), 210 * 96 / 25.4, 2);
            // Ink in the header band (title, number) and in the margin none.
            int header = 0, margin = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    // A pixel counts as ink when its gray level is below 128.
                    const bool ink = qGray(page.pixel(x, y)) < 128;
                    // The margin check covers only the 40 × 40 px top-left corner; the header band
                    // is rows 46 to 169 across the full width.
                    if (y < 40) margin += ink && x < 40;
                    if (y > 45 && y < 170) header += ink;
                }
            EXPECT_GT(header, 1000) << files[i];
            EXPECT_EQ(margin, 0) << files[i];
        }
    }
    // Writing pictures leaves the print count as it was before.
    EXPECT_EQ(PrintCount("R501", "20240110001"), before);

    // Refused: no folder, a way out of the scratch folder, a folder outside the scratch areas.
    // The temporary area is the test's own, so "outside" holds wherever the build lives.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    fs::create_directories(dir_ / "tmp");
    qputenv("TMPDIR", QByteArray::fromStdString((dir_ / "tmp").string()));
    // The destructor restores TMPDIR, or unsets it, when the test leaves this scope, also after a
    // failed ASSERT. value refers to oldTemp, which is declared earlier and so outlives this
    // guard.
    struct RestoreTemp {
        const QByteArray& value;
        bool had;
        ~RestoreTemp() { had ? (void)qputenv("TMPDIR", value) : (void)qunsetenv("TMPDIR"); }
    } restoreTemp{oldTemp, hadTemp};
    const fs::path outside = dir_ / "pictures-outside";
    fs::create_directories(outside);
    // scratch/../../../../R501 resolves to dir_.parent_path()/R501, whose first page would be
    // "R501-001.PNG". Removing it first lets the check after the loop show that this run wrote
    // nothing there.
    fs::remove(dir_.parent_path() / "R501-001.PNG");  // left by an earlier faulty run
    for (const fs::path& target : {dir_ / "missing" / "R501", scratch / ".." / ".." / ".." / ".." / "R501", outside / "R501"}) {
        // Each refused target answers -6.
        EXPECT_EQ(pictures(target, 2), -6) << target;
    }
    EXPECT_TRUE(written(outside).empty());
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "R501-001.PNG"));
    fs::remove_all(outside);
}

// A counter that answers everything but refuses to count.
class TRefusingCounter : public TAutoObject {
public:
    // Calls whose first argument is "CountPrint" (compared with SameText) throw; every other call
    // goes on to the wrapped real counter.
    explicit TRefusingCounter(Variant real) : TAutoObject("Counter"), real_(std::move(real)) {
        AddMethod("GETCOUNTER", [this](Args& a) {
            if (SameText(VarToStr(a[0]), "CountPrint")) throw Exception("the server is gone");
            return real_.Call("GETCOUNTER", a);
        }, 3);
    }

private:
    Variant real_;
};

TEST_P(ReportProgramTest, PrintsAreCountedForEveryUserAndAFailedCountIsTold) {
    // A user who may not send statements.
    THostServices clerk("clerk", "DEMO");
    TReportContext c = Context("clerk.pdf");
    c.user = "clerk";
    c.counter = clerk.Counter();
    // The clerk's print is counted through the clerk's own counter.
    EXPECT_EQ(RunReportProgram("EQTR11", c, Variant(), Modes(false, "R501", "20240112001")), 0);
    EXPECT_NE(PdfText(dir_ / "clerk.pdf").find("EQ-004"), std::string::npos);
    EXPECT_EQ(PrintCount("R501", "20240112001"), "1");
    EXPECT_EQ(modal_.Shown().size(), 0u);

    // The print happened, the count did not: the user is told, the answer stays 0.
    c.counter = Variant(DispatchPtr(std::make_shared<TRefusingCounter>(clerk.Counter())));
    // The OK answer is for the warning about the failed count.
    modal_.Answer(mrOk);
    EXPECT_EQ(RunReportProgram("EQTR11", c, Variant(), Modes(false, "R501", "20240112001")), 0);
    ASSERT_EQ(modal_.Dialogs().size(), 1u);
    EXPECT_EQ(modal_.Dialogs()[0].type, mtWarning);
    EXPECT_NE(modal_.Dialogs()[0].text.find("the server is gone"), std::string::npos);
    // The count stays at 1 because the second print was not recorded.
    EXPECT_EQ(PrintCount("R501", "20240112001"), "1");
}

TEST(SqlLiteral, QuotesAreDoubledAndNothingFollowsANul) {
    EXPECT_EQ(SqlLiteral("R501"), "'R501'");
    EXPECT_EQ(SqlLiteral("O'Neil"), "'O''Neil'");
    // The length 10 keeps the embedded NUL and the text after it in the string, so the test sees
    // whether SqlLiteral stops at the NUL.
    EXPECT_EQ(SqlLiteral(std::string("A\0' OR 1=1", 10)), "'A'");
}

// Runs every TEST_P above once per back end that HubBackends() yields.
INSTANTIATE_TEST_SUITE_P(Backends, ReportProgramTest, HubBackends());

}  // namespace
}  // namespace tv::test
