// The automation component: its defaults and number formats, and the cells, fonts and files it
// produces through the Excel.Application stand-in, read back through xlrd.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SheetReader_p.h"
#include "export/OleExcel.h"
#include "platform/automation/Automation.h"
#include "platform/component/TypInfo.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::ReadSheet;

struct Owned {
    // Owned frees the component when it leaves scope, also when an assertion returns early from a
    // test.
    TOLEExcel* p = Construct<TOLEExcel>(nullptr);
    ~Owned() { Free(p); }
};

class OleExcelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener script stands in for the desktop's open command through TV_SHELL_OPEN.
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
        dir_ = fs::temp_directory_path() / ("oleexcel-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The desktop opener: records the path it is given.
        opener_ = (dir_ / "open.sh").string();
        // The opener runs detached: it writes aside and renames, so the test never reads a half-written file.
        std::ofstream(opener_) << "#!/bin/sh\necho \"$1\" > '" << (dir_ / "opened.tmp").string() << "' && mv '"
                               << (dir_ / "opened.tmp").string() << "' '" << (dir_ / "opened.txt").string() << "'\n";
        fs::permissions(opener_, fs::perms::owner_all);
        setenv("TV_SHELL_OPEN", opener_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TV_SHELL_OPEN");
        fs::remove_all(dir_);
    }
    // Polls up to 100 times at 20 ms, about two seconds, for the opener's output; if the file
    // never appears, it returns an empty string.
    std::string Opened() const {
        for (int i = 0; i < 100 && !fs::exists(dir_ / "opened.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir_ / "opened.txt");
        std::string line;
        std::getline(in, line);
        return line;
    }
    fs::path dir_;
    std::string opener_;
};

// Properties are read by their published names; setting NumberType by its enum name changes the
// same field the code reads directly.
TEST_F(OleExcelTest, DefaultsArePublished) {
    Owned o;
    TOLEExcel* x = o.p;
    EXPECT_TRUE(GetOrdProp(x, "AutoCloseExcel"));
    EXPECT_EQ(GetOrdProp(x, "Decimals"), 0);
    EXPECT_EQ(GetStrProp(x, "DecimalSeparator"), ".");
    EXPECT_TRUE(GetOrdProp(x, "ExceptRaise"));
    EXPECT_FALSE(GetOrdProp(x, "Visible"));
    EXPECT_EQ(GetEnumProp(x, "DateType"), "tpDate_8");
    EXPECT_EQ(GetEnumProp(x, "TimeType"), "tp_Time1");
    EXPECT_EQ(GetEnumProp(x, "DateTimeType"), "tp_DateTime1");
    EXPECT_EQ(GetEnumProp(x, "NumberType"), "tp_Number4");
    EXPECT_EQ(GetStrProp(x, "ThousandSign"), ",");
    EXPECT_FALSE(GetStrProp(x, "UICodePage").empty());
    SetEnumProp(x, "NumberType", "tp_Number2");
    EXPECT_EQ(x->NumberType, tp_Number2);
}

// The format is built from NumberType, ThousandSign and Decimals: an empty sign turns "#,##0" into
// "0", each decimal adds a 0 after the point, and another sign such as "'" replaces the comma.
TEST_F(OleExcelTest, NumberFormatTextForEveryShape) {
    struct Case {
        TNumberType type;
        const char* sign;
        int decimals;
        const char* format;
    } cases[] = {
        {tp_Number1, ",", 2, "#,##0.00_);(#,##0.00)"}, {tp_Number1, "", 0, "0_);(0)"},
        {tp_Number2, ",", 2, "#,##0.00_);(#,##0.00)"}, {tp_Number2, "", 1, "0.0_);(0.0)"},
        {tp_Number3, ",", 3, "#,##0.000;#,##0.000"},   {tp_Number3, "", 0, "0;0"},
        {tp_Number4, ",", 2, "#,##0.00_ "},            {tp_Number4, "", 0, "0_ "},
        {tp_Number5, ",", 2, "#,##0.00_ ;-#,##0.00 "}, {tp_Number5, "", 0, "0_ ;-0 "},
        {tp_Number4, "'", 1, "#'##0.0_ "},
    };
    Owned o;
    TOLEExcel& x = *o.p;
    for (const Case& c : cases) {
        x.NumberType = c.type;
        x.ThousandSign = c.sign;
        x.Decimals = static_cast<std::uint16_t>(c.decimals);
        EXPECT_EQ(x.NumberFormatText(), c.format) << c.type << " '" << c.sign << "' " << c.decimals;
    }
}

// CompareFloat returns 0 when the values differ by no more than its tolerance (5e-9 counts as
// equal, 2e-8 does not), 1 when the first is smaller and -1 when it is larger.
TEST_F(OleExcelTest, CompareFloatAllowsTheSmallestDifferences) {
    EXPECT_EQ(TOLEExcel::CompareFloat(1.0, 1.0 + 5e-9), 0);
    EXPECT_EQ(TOLEExcel::CompareFloat(1.0, 1.1), 1);
    EXPECT_EQ(TOLEExcel::CompareFloat(1.1, 1.0), -1);
    EXPECT_EQ(TOLEExcel::CompareFloat(-2, -2 - 2e-8), -1);
}

TEST_F(OleExcelTest, CellsFontsAndFormatsReachTheWorkbook) {
    Owned o;
    TOLEExcel& x = *o.p;
    x.UICodePage = "936";
    // Rows and columns are counted from 1 here, so (1,1) reads back as cell (0,0); before Connect
    // the write is dropped.
    x.WriteText(1, 1, nullptr, false, "ignored");  // not connected: nothing happens
    x.Connect(true);
    ASSERT_TRUE(x.Connected());
    x.SetVisible(false);
    x.NewWorkbook();
    EXPECT_EQ(x.Application().Get("SheetsInNewWorkbook").AsInteger(), 1);
    x.SetSheetName("RVMI32");
    TExcelFont font;
    font.name = "\xCB\xCE\xCC\xE5";  // 宋体
    font.size = 14;
    font.bold = true;
    font.underline = true;
    font.strikeout = true;
    x.WriteText(1, 1, &font, true, "\xC9\xE8\xB1\xB8");  // 设备
    x.WriteText(1, 2, nullptr, false, "00123");
    // Passing true applies the current number format ("0_ "), false leaves the cell General.
    x.WriteInteger(2, 1, true, 42);
    x.WriteInteger(2, 2, false, -3);
    x.Decimals = 2;
    TExcelFont italic;
    italic.italic = true;
    // With the default tp_Number4, a comma sign and 2 decimals the format is "#,##0.00_ ", and a
    // negative value is also coloured red.
    x.WriteFloat(3, 1, &italic, true, -1234.5);  // negative: red
    x.WriteFloat(3, 2, &italic, false, 0.25);
    x.WriteFloat(3, 3, nullptr, false, 7.125);
    x.NumberType = tp_Number1;
    x.ThousandSign = "";
    x.Decimals = 0;
    // The settings changed just before give "0_);(0)", the format checked at row 3 below.
    x.WriteFloat(4, 1, nullptr, true, 5);
    const std::string file = (dir_ / "ole.xls").string();
    x.SaveAs(file);
    // SaveAs keeps the connection open; only Connect(false) ends it.
    EXPECT_TRUE(x.Connected());
    x.Connect(false);
    EXPECT_FALSE(x.Connected());

    const auto d = ReadSheet(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.name, "RVMI32");
    const auto& a = d.At(0, 0);
    EXPECT_EQ(a.type, "text");
    EXPECT_EQ(a.text, "设备");
    EXPECT_EQ(a.format, "@");
    EXPECT_EQ(a.font, "宋体");
    EXPECT_EQ(a.size, 14);
    EXPECT_TRUE(a.bold);
    EXPECT_FALSE(a.italic);
    EXPECT_EQ(a.underline, 1);
    EXPECT_TRUE(a.struck);
    EXPECT_EQ(d.At(0, 1).type, "text");
    EXPECT_EQ(d.At(0, 1).text, "00123");
    EXPECT_EQ(d.At(1, 0).type, "number");
    EXPECT_EQ(d.At(1, 0).number, 42);
    EXPECT_EQ(d.At(1, 0).format, "0_ ");
    EXPECT_EQ(d.At(1, 1).format, "General");
    const auto& neg = d.At(2, 0);
    EXPECT_EQ(neg.number, -1234.5);
    EXPECT_EQ(neg.format, "#,##0.00_ ");
    EXPECT_EQ(neg.colour, "FF0000");
    EXPECT_TRUE(neg.italic);
    EXPECT_EQ(neg.underline, 0);
    EXPECT_EQ(d.At(2, 1).colour, "auto");  // positive: colour unchanged
    EXPECT_EQ(d.At(2, 2).number, 7.125);
    EXPECT_EQ(d.At(3, 0).format, "0_);(0)");
}

TEST_F(OleExcelTest, VisibleOpensTheSavedWorkbook) {
    Owned o;
    TOLEExcel& x = *o.p;
    x.Connect(true);
    x.NewWorkbook();
    x.WriteText(1, 1, nullptr, false, "a");
    const std::string file = (dir_ / "shown.xls").string();
    x.SaveAs(file);
    // Making the application visible after SaveAs hands the saved path to the opener, which runs
    // detached, so Opened polls for its output.
    x.SetVisible(true);
    EXPECT_TRUE(x.Visible);
    EXPECT_EQ(Opened(), file);
}

TEST_F(OleExcelTest, ApplicationErrorsReachTheCaller) {
    Owned o;
    TOLEExcel& x = *o.p;
    x.Connect(true);
    x.NewWorkbook();
    // Row 65537 lies beyond the 65536 rows of a sheet, and "/" is not allowed in a sheet name;
    // each failure reaches the caller as an Exception.
    EXPECT_THROW(x.WriteText(65537, 1, nullptr, false, "beyond the sheet"), Exception);
    EXPECT_THROW(x.SetSheetName("bad/name"), Exception);
    EXPECT_THROW(x.SaveAs((dir_ / "missing" / "a.xls").string()), Exception);
    // Saving into a missing folder throws without creating that folder.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace tv
