// The data modules' exports read back through xlrd (and openpyxl beyond the .xls limit): every
// cell rule, the texts and questions, folders and file names, the row limit, faults.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>

#include "SheetReader_p.h"
#include "data/DoubleCD.h"
#include "export/ExportServices.h"
#include "export/OleExcel.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetField.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "session/Brokers.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::ReadSheet;

// GB turns UTF-8 literals into code page 936 strings as the data sets and dialogs use them; U8
// turns such strings back into UTF-8 for comparison with the literals.
std::string GB(const char* utf8) { return FromUtf8(utf8, 936); }
std::string U8(const std::string& gb) { return ToUtf8(gb, 936); }

// The owning form: records its boxes and answers the grid combo's items.
class TExportForm : public TComponent, public TNeutralFormLink {
public:
    explicit TExportForm(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TExportForm>("TExportForm", &TComponent::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // Error boxes are stored as UTF-8 for comparison, while message boxes are stored as given.
    void ShowErrorBox(const std::string& text) override { errors.push_back(U8(text)); }
    void ShowMessageBox(const std::string& text, const std::string&, TFormMessageIcon) override {
        messages.push_back(text);
    }
    // Only the cboState combo is answered; each item is "text\tcode", so a STATE value of 1 or 2
    // is shown as the text before the tab, and other values have no text.
    bool GridComboItems(const std::string& name, std::vector<std::string>& items) const override {
        if (name != "cboState") return false;
        items = {GB("运转\t1"), GB("停机\t2")};
        return true;
    }
    std::vector<std::string> errors, messages;
};

// Questions answered from a script; progress windows counted.
class TScriptedExport : public IExportServices {
public:
    // Each progress window counts itself open while alive, so open returning to 0 after an export
    // shows that every window was destroyed, including on failure. Step counts steps from 1 and
    // throws when it reaches failAtStep; the default of -1 is never reached.
    struct Progress : IExportProgress {
        TScriptedExport& owner;
        explicit Progress(TScriptedExport& o) : owner(o) { ++owner.open; }
        ~Progress() override { --owner.open; }
        void SetRange(int, int maximum) override { owner.maximum = maximum; }
        void Step() override {
            if (++owner.steps == owner.failAtStep) throw Exception("the progress window went away");
        }
    };
    // Records the window's text; the range arguments given here are ignored, only SetRange keeps
    // its maximum.
    std::unique_ptr<IExportProgress> ShowProgress(const std::string& text, int, int, int) override {
        progressTexts.push_back(U8(text));
        return std::make_unique<Progress>(*this);
    }
    // Answers come from the scripted queue in order; a question with nothing left to answer
    // throws, so an unexpected prompt fails the export under test.
    bool AskYesNo(const std::string& text, int) override {
        questions.push_back(U8(text));
        if (answers.empty()) throw Exception("unexpected question: " + U8(text));
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Records the path and reports success without opening anything.
    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::deque<bool> answers;
    std::vector<std::string> questions, progressTexts, opened;
    int open = 0, steps = 0, maximum = 0, failAtStep = -1;
};

// Header fields sit at indexes 0 to 3, with LINES at 3, and body fields at 0 to 9 in the order
// added; Packet sets them by these indexes.
TFieldDefs HeaderDefs() {
    TFieldDefs d;
    d.Add("TK001", ftString, 4);
    d.Add("TK002", ftString, 11);
    d.Add("TK003", ftString, 8);
    TFieldDef& lines = d.Add("LINES", ftDataSet);
    TFieldDefs& b = lines.ChildDefs();
    b.Add("TL003", ftString, 4);
    b.Add("NAME", ftString, 30);
    b.Add("QTY", ftInteger);
    b.Add("SMALL", ftSmallint);
    b.Add("DONE", ftBoolean);
    b.Add("AMOUNT", ftFloat);
    b.Add("RATE", ftFloat);
    b.Add("STATE", ftString, 2);
    b.Add("BAD", ftString, 4);
    b.Add("HIDDEN", ftString, 4);
    return d;
}

// documents x linesPerDocument lines; line i of each document has values derived from i.
std::string Packet(int documents, int linesPerDocument) {
    TPacketWriter w(HeaderDefs());
    for (int doc = 0; doc < documents; ++doc) {
        w.BeginRow();
        w.Set(0, Variant("R501"));
        w.Set(1, Variant("2026121300" + std::to_string(doc)));
        w.Set(2, Variant("20261213"));
        TPacketWriter& lines = w.Nested(3);
        for (int i = 0; i < linesPerDocument; ++i) {
            lines.BeginRow();
            char no[8];
            std::snprintf(no, sizeof no, "%04d", i % 10000);
            lines.Set(0, Variant(no));
            lines.Set(1, Variant(GB("注塑机") + std::to_string(i)));
            lines.Set(2, Variant(i));
            lines.Set(3, Variant::FromSmallint(static_cast<std::int16_t>(i % 100)));
            lines.Set(4, Variant(i % 2 == 0));
            if (i != 1) lines.Set(5, Variant(-1234.5 + i));  // line 1: an empty amount
            lines.Set(6, Variant(0.125));
            lines.Set(7, Variant(i == 2 ? "" : i % 2 ? "2" : "1"));  // line 2: no code
            lines.Set(8, Variant("x"));
            lines.Set(9, Variant("h"));
            lines.EndRow();
        }
        w.EndRow();
    }
    return w.Finish(true);
}

class DataExportTest : public ::testing::Test {
protected:
    // The registry file points ClientPath at dir_/client, which puts exports under
    // client/c_data/<UserID>. TV_SHELL_OPEN set to /bin/true makes opening a document do nothing.
    // SetExportServices installs the scripted services and returns the previous ones for TearDown.
    // The fixed clock makes every file name end in 20261213101500, and the decimal group gives
    // AMOUNT two decimals, seen below as the "#,##0.00_ " format.
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = fs::temp_directory_path() / ("dataexport-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "client");
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                             << (dir_ / "client").string() << "\n";
        setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
        setenv("TV_SHELL_OPEN", "/bin/true", 1);
        previous_ = SetExportServices(&ui_);
        form_ = Construct<TExportForm>(nullptr);
        dm_ = Construct<TdmDouble>(form_);
        broker_ = Construct<TBrokers>(form_);
        broker_->ProgramID = "RVMI32";
        broker_->UserID = "DS";
        dm_->Brokers = broker_;
        dm_->ExportClock = [] { return EncodeDate(2026, 12, 13) + EncodeTime(10, 15, 0, 0); };
        dm_->SetDecimalGroup(2, "cdsBody1:AMOUNT");
    }
    void TearDown() override {
        // body_ is linked to a field of header_, so it is released first; freeing form_ also frees
        // dm_ and broker_, which it owns.
        body_.reset();
        header_.reset();
        Free(form_);
        SetExportServices(previous_);
        unsetenv("TV_SHELL_OPEN");
        fs::remove_all(dir_);
    }
    // Sets up the cell rules the tests check: a display label on TK001 and NAME, LINES hidden from
    // the header, RATE shown through OnGetText (0.125 gives 125, then 12.5, then "12.500000" cut
    // to "12.5", then "12.5%"), BAD failing on every read, HIDDEN left out, and STATE bound to the
    // cboState combo.
    void Load(int documents, int lines) {
        body_.reset();
        header_ = std::make_unique<TClientDataSet>("cdsMain");
        header_->SetData(Variant::FromBytes(Packet(documents, lines)));
        header_->FieldByName("TK001").SetDisplayLabel(GB("单别"));
        header_->FieldByName("LINES").SetVisible(false);
        body_ = std::make_unique<TClientDataSet>("cdsBody1");
        body_->SetDataSetField(static_cast<TDataSetField*>(&header_->FieldByName("LINES")));
        body_->FieldByName("NAME").SetDisplayLabel(GB("设备名称"));
        body_->FieldByName("RATE").EditMask = "###.##%;1; ";
        body_->FieldByName("RATE").OnGetText = [](TField& f, std::string& text, bool) {
            text = std::to_string(static_cast<int>(f.AsFloat() * 1000) / 10.0).substr(0, 4) + "%";
        };
        body_->FieldByName("BAD").OnGetText = [](TField&, std::string&, bool) { throw Exception("broken"); };
        body_->FieldByName("HIDDEN").SetVisible(false);
        body_->ControlType = {"STATE;CustomEdit;cboState"};
    }
    // The file name is the program id, an underscore and the export clock as yyyymmddhhmmss.
    std::string Folder() const { return (dir_ / "client" / "c_data" / "DS").string() + "/"; }
    std::string File(const char* ext) const { return Folder() + "RVMI32_20261213101500" + ext; }

    fs::path dir_;
    TScriptedExport ui_;
    IExportServices* previous_ = nullptr;
    TExportForm* form_ = nullptr;
    TdmDouble* dm_ = nullptr;
    TBrokers* broker_ = nullptr;
    std::unique_ptr<TClientDataSet> header_, body_;
};

// Columns of a body export: TK001 TK002 (keys), TL003 NAME QTY SMALL DONE AMOUNT RATE STATE BAD.
TEST_F(DataExportTest, BodyThroughTheApplicationFollowsEveryCellRule) {
    // Two documents of three lines give one title row and six data rows, with one progress step
    // per data row. Columns are TK001, TK002, TL003, NAME, QTY, SMALL, DONE, AMOUNT, RATE, STATE,
    // BAD, and HIDDEN adds none.
    Load(2, 3);
    dm_->KeyFields = "TK001,TK002";
    // The header is left on its last record (RecNo 2); the export walks every document and must
    // come back to it.
    header_->Last();
    ui_.answers = {false};
    EXPECT_TRUE(dm_->ExportBodyToExcel(header_.get(), body_.get(), body_.get(), true));
    EXPECT_TRUE(form_->errors.empty()) << form_->errors[0];
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0], "转出文档: \r" + File(".xls") + "\r\r是否打开文档?");
    EXPECT_EQ(ui_.progressTexts, std::vector<std::string>{"查询结果转 Excel 文件进度"});
    EXPECT_EQ(ui_.open, 0);
    EXPECT_EQ(ui_.steps, 6);
    EXPECT_EQ(header_->RecNo(), 2);  // position kept
    EXPECT_FALSE(header_->ControlsDisabled());

    const auto d = ReadSheet(File(".xls"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.name, "RVMI32");
    EXPECT_EQ(d.rows, 7);
    EXPECT_EQ(d.At(0, 0).text, "单别");
    EXPECT_EQ(d.At(0, 3).text, "设备名称");
    EXPECT_EQ(d.At(0, 11).type, "empty");  // hidden field
    struct Case {
        int row, col;
        const char* type;
        const char* text;
        double number;
        const char* format;
        const char* colour;
    } cases[] = {
        {1, 0, "text", "R501", 0, "General", "auto"},           // header key
        {4, 1, "text", "20261213001", 0, "General", "auto"},    // second document
        {1, 2, "text", "0000", 0, "General", "auto"},           // text
        {2, 3, "text", "注塑机1", 0, "General", "auto"},
        {3, 4, "number", "", 2, "0_ ", "auto"},                 // integer
        {3, 5, "number", "", 2, "0_ ", "auto"},                 // small integer
        {1, 6, "text", "Y", 0, "General", "auto"},              // boolean
        {2, 6, "text", "N", 0, "General", "auto"},
        {1, 7, "number", "", -1234.5, "#,##0.00_ ", "auto"},    // float with the group's format
        {2, 7, "empty", "", 0, "", ""},                         // empty float
        {1, 8, "text", "12.5%", 0, "General", "auto"},          // percentage mask: display text
        {1, 9, "text", "运转", 0, "General", "auto"},           // mapped combo text
        {2, 9, "text", "停机", 0, "General", "auto"},
        {3, 9, "text", "", 0, "General", "auto"},               // an empty code has no combo text
        {1, 10, "text", "Error!", 0, "General", "FF0000"},      // failing cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        const auto& cell = d.At(c.row, c.col);
        EXPECT_EQ(cell.type, c.type);
        if (cell.type == "empty") continue;
        if (cell.type == "text") {
            EXPECT_EQ(cell.text, c.text);
        } else {
            EXPECT_DOUBLE_EQ(cell.number, c.number);
        }
        EXPECT_EQ(cell.format, c.format);
        EXPECT_EQ(cell.colour, c.colour);
    }
}

// Without keys the columns start at TL003, so QTY is column 2, DONE 4, AMOUNT 5 and STATE 7.
// Passing false leaves integers as numbers but writes floats as text, and the as-text export makes
// every cell text.
TEST_F(DataExportTest, QueryExportsWithAndWithoutNumbersAndAsText) {
    Load(1, 2);
    struct Case {
        int mode;  // 0 typed numbers, 1 typed texts, 2 as text
        const char* amount;
        const char* qty;
    } cases[] = {{0, "number", "number"}, {1, "text", "number"}, {2, "text", "text"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ui_.answers = {false};
        // The name is the same on every pass, so the folder is cleared to make sure the file read
        // back is the one this pass wrote.
        fs::remove_all(Folder());
        const bool ok = c.mode == 2 ? dm_->ExportQueryToExcelAsText(body_.get(), body_.get())
                                    : dm_->ExportQueryToExcel(body_.get(), body_.get(), c.mode == 0);
        EXPECT_TRUE(ok);
        const auto d = ReadSheet(File(".xls"));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.At(1, 5).type, c.amount);
        EXPECT_EQ(d.At(1, 2).type, c.qty);
        EXPECT_EQ(d.At(1, 4).text, "Y");
        EXPECT_EQ(d.At(1, 7).text, "运转");
        if (c.mode == 1) {
            EXPECT_EQ(d.At(1, 5).text, "-1234.5");
        }
        if (c.mode == 2) {
            EXPECT_EQ(d.At(2, 2).text, "1");
        }
    }
}

// The space after the comma in KeyFields still yields both key columns.
TEST_F(DataExportTest, GridAndBodyFilesUseTheFileRules) {
    Load(1, 3);
    dm_->KeyFields = "TK001, TK002";
    // Answering yes to the question passes the saved path to OpenDocument.
    ui_.answers = {true};
    EXPECT_TRUE(dm_->ExportBodyToXlsFile(header_.get(), body_.get(), body_.get()));
    EXPECT_EQ(ui_.opened, std::vector<std::string>{File(".xls")});
    auto d = ReadSheet(File(".xls"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.At(1, 1).text, "20261213000");  // key as text
    EXPECT_EQ(d.At(1, 4).type, "number");       // integer: plain number
    EXPECT_EQ(d.At(1, 4).format, "General");
    EXPECT_DOUBLE_EQ(d.At(1, 7).number, -1234.5);
    EXPECT_EQ(d.At(1, 7).format, "General");    // float without a format
    EXPECT_EQ(d.At(2, 7).type, "text");         // empty number: empty text cell
    EXPECT_EQ(d.At(2, 7).text, "");
    EXPECT_DOUBLE_EQ(d.At(1, 8).number, 0.125);  // the file rules know no percentage mask
    EXPECT_EQ(d.At(1, 9).text, "运转");
    EXPECT_EQ(d.At(1, 10).text, "Error!");

    ui_.answers = {false};
    EXPECT_TRUE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    d = ReadSheet(File(".xls"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.At(0, 0).text, "TL003");
    EXPECT_EQ(d.At(1, 0).text, "0000");
    EXPECT_EQ(d.At(3, 2).number, 2);
    EXPECT_EQ(d.At(3, 4).text, "Y");
}

// The fixed clock gives both exports the same name, so the second replaces the first, and the file
// holds the edited code.
TEST_F(DataExportTest, TwoExportsInOneSecondShareTheName) {
    Load(1, 2);
    ui_.answers = {false, false};
    EXPECT_TRUE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    body_->First();
    body_->Edit();
    body_->FieldByName("TL003").SetAsString("ZZZZ");
    body_->Post();
    EXPECT_TRUE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(Folder())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"RVMI32_20261213101500.xls"});
    EXPECT_EQ(ReadSheet(File(".xls")).At(1, 0).text, "ZZZZ");
}

// A closed data set counts as success: no question, no error and no folder.
TEST_F(DataExportTest, NothingForAClosedOrEmptyDataSet) {
    TClientDataSet closed;
    EXPECT_TRUE(dm_->ExportGridToExcel(&closed, nullptr));
    EXPECT_TRUE(dm_->ExportQueryToExcel(&closed, nullptr, true));
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_TRUE(form_->errors.empty());
    EXPECT_FALSE(fs::exists(Folder()));
}

// A plain file named c_data blocks the folder. The grid export reports it with one wording and
// returns false; the query export reports another wording and still returns true. Both build the
// path by appending backslash-separated parts to ClientPath.
TEST_F(DataExportTest, FaultsGiveTheirMessagesAndLeaveNoFile) {
    Load(1, 2);
    // The folder cannot be created: a file stands where it would be.
    std::ofstream(dir_ / "client" / "c_data") << "in the way";
    EXPECT_FALSE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(form_->errors[0], "创建目录：" + (dir_ / "client").string() + "\\c_data\\DS 失败!");
    form_->errors.clear();
    ui_.answers = {};
    EXPECT_TRUE(dm_->ExportQueryToExcel(body_.get(), body_.get(), true));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(form_->errors[0], "创建目录" + (dir_ / "client").string() + "\\c_data\\DS失败!");
    fs::remove(dir_ / "client" / "c_data");

    // The file cannot be created: the folder takes no new files.
    form_->errors.clear();
    fs::create_directories(Folder());
    // A folder with the file's name makes the final rename fail, so the error comes after the data
    // is written. The listing below shows nothing else left, which means the temporary file was
    // removed.
    fs::create_directory(File(".xls"));  // a folder under the file's name
    ui_.answers = {};
    // The rename over a folder fails at the end: the save message, no temporary left.
    EXPECT_TRUE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(form_->errors[0], "保存为---->  " + File(".xls") + " 失败!");
    form_->errors.clear();
    ui_.answers = {};
    EXPECT_TRUE(dm_->ExportQueryToExcel(body_.get(), body_.get(), true));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(form_->errors[0], "保存为----> " + File(".xls") + " 失败!");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(Folder())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"RVMI32_20261213101500.xls"});
    EXPECT_TRUE(fs::is_directory(File(".xls")));
    EXPECT_EQ(ui_.open, 0);
    // The body data set is back on its first record after both failed exports.
    EXPECT_EQ(body_->RecNo(), 1);
}

TEST_F(DataExportTest, FailingWritesAndNamesGiveTheirMessages) {
    // 2000 lines write more than the 16384-byte limit allows; SIGXFSZ is ignored so the write
    // fails instead of ending the process. Both exports still return true and only report the save
    // message, which has two spaces before the path for the grid export and one for the query
    // export. The limit is restored before the first assertion.
    Load(1, 2000);
    // A write the file system refuses (a file-size limit stands in for a full disk).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 16384;
    setrlimit(RLIMIT_FSIZE, &small);
    ui_.answers = {};
    EXPECT_TRUE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    EXPECT_TRUE(dm_->ExportQueryToExcel(body_.get(), body_.get(), true));
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(form_->errors.size(), 2u);
    EXPECT_EQ(form_->errors[0], "保存为---->  " + File(".xls") + " 失败!");
    EXPECT_EQ(form_->errors[1], "保存为----> " + File(".xls") + " 失败!");
    EXPECT_TRUE(fs::is_empty(Folder()));
    EXPECT_EQ(ui_.open, 0);

    // A file that cannot be created: the program's name makes it too long for the file system.
    broker_->ProgramID = std::string(300, 'P');
    // 300 characters exceed the file system's name length, so the file cannot be created; the grid
    // export returns false and reports through a message box, not an error box.
    EXPECT_FALSE(dm_->ExportGridToExcel(body_.get(), body_.get()));
    ASSERT_EQ(form_->messages.size(), 1u);
    EXPECT_EQ(form_->messages[0], "create file: " + Folder() + broker_->ProgramID + "_20261213101500.xls  failed!");
    EXPECT_TRUE(fs::is_empty(Folder()));
}

TEST_F(DataExportTest, AnUnexpectedErrorStillSavesAndRestores) {
    // Three documents of four lines give 12 data rows; the header moves to record 2, and Step
    // throws on its fifth call.
    Load(3, 4);
    dm_->KeyFields = "TK001,TK002";
    header_->Next();
    ui_.failAtStep = 5;
    ui_.answers = {false};
    // The export returns false, yet the progress window is gone, the header is back on record 2,
    // controls are enabled again, the file is saved and the open question is still asked.
    EXPECT_FALSE(dm_->ExportBodyToXlsFile(header_.get(), body_.get(), body_.get()));
    EXPECT_EQ(ui_.open, 0);
    EXPECT_EQ(header_->RecNo(), 2);
    EXPECT_FALSE(header_->ControlsDisabled());
    EXPECT_FALSE(body_->ControlsDisabled());
    ASSERT_EQ(ui_.questions.size(), 1u);  // the file steps still ran
    const auto d = ReadSheet(File(".xls"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rows, 6);  // the title and the five rows written before the failure
}

TEST_F(DataExportTest, BodyBeyondTheLimitWarnsOnceAndWrites65535Rows) {
    // Seven documents of 10000 lines give 70000 rows, more than the 65535 data rows an .xls sheet
    // holds beside its title row. The warning appears once, the first question declines .xlsx and
    // the second declines opening.
    Load(7, 10000);
    dm_->KeyFields = "TK001,TK002";
    ui_.answers = {false, false};  // no .xlsx; do not open
    EXPECT_TRUE(dm_->ExportBodyToXlsFile(header_.get(), body_.get(), body_.get()));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(form_->errors[0], "记录数超出65535条(共：70000条),系统将只输出前65535条记录！");
    ASSERT_EQ(ui_.questions.size(), 2u);
    EXPECT_EQ(ui_.questions[0], "是否将全部 70000 条记录输出为 .xlsx 文件?");
    EXPECT_EQ(ui_.steps, 65535);
    const auto d = ReadSheet(File(".xls"), "0,1,65535");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rows, 65536);
    EXPECT_EQ(d.At(65535, 1).text, "20261213006");
    EXPECT_EQ(d.At(65535, 2).text, "5534");  // line 5534 of the seventh document
}

TEST_F(DataExportTest, BodyBeyondTheLimitAsXlsxKeepsEveryRow) {
    Load(7, 10000);
    dm_->KeyFields = "TK001,TK002";
    // Accepting .xlsx writes all 70000 rows plus the title and no .xls file, while the warning is
    // still shown once and the cell formats follow the same rules.
    ui_.answers = {true, false};
    EXPECT_TRUE(dm_->ExportBodyToExcel(header_.get(), body_.get(), body_.get(), true));
    ASSERT_EQ(form_->errors.size(), 1u);
    EXPECT_EQ(ui_.steps, 70000);
    EXPECT_FALSE(fs::exists(File(".xls")));
    const auto d = ReadSheet(File(".xlsx"), "0,1,70000");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rows, 70001);
    EXPECT_EQ(d.At(0, 3).text, "设备名称");
    EXPECT_EQ(d.At(70000, 1).text, "20261213006");
    EXPECT_EQ(d.At(70000, 2).text, "9999");
    EXPECT_EQ(d.At(1, 4).format, "0_ ");
    EXPECT_EQ(d.At(1, 7).format, "#,##0.00_ ");
    EXPECT_DOUBLE_EQ(d.At(1, 7).number, -1234.5);
    EXPECT_EQ(d.At(1, 9).text, "运转");
    EXPECT_EQ(d.At(1, 10).text, "Error!");
}

}  // namespace
}  // namespace tv
