// The .xls writer read back through xlrd: text and number cells, shared strings across record
// boundaries, formats, fonts and colours, the sheet's row limit, files beyond the DIFAT-free
// size, and writes that fail.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "SheetReader_p.h"
#include "export/BiffWriter.h"
#include "export/XLSExport.h"
#include "platform/text/CodePage.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::ReadSheet;

// Each test gets its own empty folder under the system temporary directory, named from the process
// id and the test name so that concurrent runs and different tests do not share files; TearDown
// deletes the folder with whatever is left in it.
class BiffWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("biff-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything an earlier run with the same process id and test name
        // left behind, so Files() starts from an empty listing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Returns the bare names of the folder's entries in directory order; tests compare it with an
    // empty list or a single name, so any temporary file a writer leaves behind shows up here.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir_;
};

TEST_F(BiffWriterTest, CellsReadBackWithTypesFormatsAndFonts) {
    TBiffWorkbook book;
    book.SetSheetName(u"RVMI32");
    TXlsFont red;
    red.name = u"SimSun";
    red.size = 12;
    red.bold = true;
    red.italic = true;
    red.underline = 1;
    red.strikeout = true;
    red.color = 0xFF0000;
    TXlsFont custom;  // not in the default palette
    custom.color = 0x123456;
    // CellStyle takes a font index first and a format index second; passing 0 keeps the default
    // for that part, which is why the cells written without a style read back as Arial and
    // General.
    const int money = book.CellStyle(0, book.AddFormat(u"#,##0.00_ "));
    const int redText = book.CellStyle(book.AddFont(red), 0);
    const int customColour = book.CellStyle(book.AddFont(custom), book.AddFormat(u"0.000"));
    book.WriteText(0, 0, u"设备名称");
    book.WriteText(0, 1, u"plain");
    book.WriteNumber(1, 0, 1234.5, money);
    book.WriteNumber(1, 1, -7);
    book.WriteText(2, 0, u"Error!", redText);
    book.WriteNumber(2, 1, 3.14159, customColour);
    // Column 255 is the last of the 256 columns a sheet allows, so writing it makes the read-back
    // column count 256, while rows 0 to 3 give a row count of 4.
    book.WriteText(3, 255, u"last column");
    book.WriteText(0, 1, u"overwritten");  // the last write wins
    const std::string file = Path("cells.xls");
    book.SaveToFile(file);

    const auto d = ReadSheet(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.name, "RVMI32");
    EXPECT_EQ(d.rows, 4);
    EXPECT_EQ(d.cols, 256);
    struct Case {
        int row, col;
        const char* type;
        const char* text;
        double number;
        const char* format;
    } cases[] = {
        {0, 0, "text", "设备名称", 0, "General"},  {0, 1, "text", "overwritten", 0, "General"},
        {1, 0, "number", "", 1234.5, "#,##0.00_ "}, {1, 1, "number", "", -7, "General"},
        {2, 0, "text", "Error!", 0, "General"},    {2, 1, "number", "", 3.14159, "0.000"},
        {3, 255, "text", "last column", 0, "General"},
    };
    for (const Case& c : cases) {
        const auto& cell = d.At(c.row, c.col);
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(cell.type, c.type);
        // Text cells are compared as UTF-8 strings and number cells with EXPECT_DOUBLE_EQ, which
        // tolerates a difference of a few units in the last place.
        if (cell.type == "text") EXPECT_EQ(cell.text, c.text); else EXPECT_DOUBLE_EQ(cell.number, c.number);
        EXPECT_EQ(cell.format, c.format);
    }
    const auto& r = d.At(2, 0);
    EXPECT_EQ(r.font, "SimSun");
    EXPECT_EQ(r.size, 12);
    EXPECT_TRUE(r.bold);
    EXPECT_TRUE(r.italic);
    EXPECT_TRUE(r.struck);
    EXPECT_EQ(r.underline, 1);
    // Colours read back as six hex digits of RGB; 0x123456 must come back exactly, not as the
    // nearest palette colour, while unstyled cells report "auto".
    EXPECT_EQ(r.colour, "FF0000");
    EXPECT_EQ(d.At(2, 1).colour, "123456");
    EXPECT_EQ(d.At(0, 0).font, "Arial");
    EXPECT_FALSE(d.At(0, 0).bold);
}

TEST_F(BiffWriterTest, SharedStringsSpanContinueRecords) {
    TBiffWorkbook book;
    // Long and many strings, narrow and wide, so that strings are cut at record boundaries.
    std::vector<std::u16string> texts;
    // Rows alternate narrow and Chinese-prefixed texts, each made unique by its index. Rows 7,
    // 507, 1007 and so on also get 9000 characters, more than one record's body holds, so those
    // strings must be split across CONTINUE records. Column 1 repeats the text of row i/2, so
    // every string is written twice and the table has to reuse its entries.
    for (int i = 0; i < 3000; ++i) {
        std::u16string t = i % 2 ? u"宽字符" : u"narrow-";
        t += Utf8ToWide(std::to_string(i));
        if (i % 500 == 7) t += std::u16string(9000, i % 2 ? u'中' : u'x');
        texts.push_back(t);
        book.WriteText(i, 0, t);
        book.WriteText(i, 1, texts[static_cast<std::size_t>(i / 2)]);  // repeated strings share entries
    }
    const std::string file = Path("sst.xls");
    book.SaveToFile(file);

    // The string index (EXTSST) points at the first string of every bucket of its size.
    const std::string stream = book.WorkbookStream();
    // at walks the stream record by record: each record is a 2-byte type and a 2-byte length
    // followed by that many bytes, so adding 4 plus the length reaches the next header, until the
    // EXTSST record (type 0x00FF) is found.
    std::size_t at = 0;
    // Values are little-endian; the cast through unsigned char keeps bytes above 0x7F from
    // sign-extending before they are shifted and combined.
    auto byte = [&](std::size_t p) { return static_cast<unsigned>(static_cast<unsigned char>(stream[p])); };
    auto u16 = [&](std::size_t p) { return byte(p) | byte(p + 1) << 8; };
    auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
    while (at + 4 <= stream.size() && u16(at) != 0x00FF) at += 4 + u16(at + 2);
    ASSERT_LT(at + 6, stream.size());
    const unsigned perBucket = u16(at + 4);
    // The EXTSST body is a 2-byte strings-per-bucket count followed by 8 bytes per bucket, so
    // removing those 2 bytes from the record length and dividing by 8 gives the bucket count, e.g.
    // a length of 42 gives 5 buckets.
    const unsigned buckets = (u16(at + 2) - 2) / 8;
    // Row i writes texts[i] and then texts[i/2], which was already written at an earlier or the
    // same row, so the first-use order over column 0 alone equals the shared table's order.
    std::vector<std::u16string> unique;  // the table's order: first use
    for (int i = 0; i < 3000; ++i)
        if (std::find(unique.begin(), unique.end(), texts[static_cast<std::size_t>(i)]) == unique.end())
            unique.push_back(texts[static_cast<std::size_t>(i)]);
    // Ceiling division: all 3000 texts differ, so with, say, 8 strings per bucket this expects 375
    // buckets.
    ASSERT_EQ(buckets, (unique.size() + perBucket - 1) / perBucket);
    for (unsigned b = 0; b < buckets; ++b) {
        // Each bucket entry holds the 4-byte stream offset of its first string and the 2-byte
        // offset of that string from the start of its record header; the stream offset points at
        // the string's character count, compared here with the expected length.
        const std::size_t ib = u32(at + 6 + 8 * b);
        const unsigned inRecord = u16(at + 10 + 8 * b);
        ASSERT_EQ(u16(ib), unique[b * perBucket].size()) << b;  // the string's character count
        // Going back by the in-record offset lands on the record's type field, which is SST when
        // the bucket's first string starts in the first record and CONTINUE when it starts in a
        // later one.
        const unsigned type = u16(ib - inRecord);
        EXPECT_TRUE(type == 0x00FC || type == 0x003C) << b;  // inRecord leads back to its record
    }
    const auto d = ReadSheet(file);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.rows, 3000);
    for (int i = 0; i < 3000; ++i) {
        // ASSERT stops at the first wrong row, so one broken string reports a single failure
        // instead of thousands.
        ASSERT_EQ(d.At(i, 0).text, WideToUtf8(texts[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(d.At(i, 1).text, WideToUtf8(texts[static_cast<std::size_t>(i / 2)])) << i;
    }
}

TEST_F(BiffWriterTest, FullSheetNeedsExtraAllocationSectors) {
    // 65,536 rows x 20 numbers is about 24 MB: beyond the 109 table sectors of the header.
    TBiffWorkbook book;
    // The compound-file header lists 109 allocation-table sectors directly, and each 512-byte
    // sector indexes 128 sectors, so a file larger than 109*128*512 bytes (about 7 MB) needs the
    // extra table sectors this sheet forces.
    for (int r = 0; r < TBiffWorkbook::kMaxRows; ++r)
        for (int c = 0; c < 20; ++c) book.WriteNumber(r, c, r * 100.0 + c);
    // kMaxRows and kMaxCols are the first indices out of range; a write at either throws EXlsError
    // instead of growing the sheet.
    EXPECT_THROW(book.WriteNumber(TBiffWorkbook::kMaxRows, 0, 1), EXlsError);
    EXPECT_THROW(book.WriteText(0, TBiffWorkbook::kMaxCols, u"x"), EXlsError);
    const std::string file = Path("big.xls");
    book.SaveToFile(file);
    EXPECT_GT(fs::file_size(file), 109u * 128 * 512);
    const auto d = ReadSheet(file, "0,40000,65535");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rows, 65536);
    // Each cell holds its row times 100 plus its column, e.g. row 40000, column 7 gives 4000007.
    EXPECT_DOUBLE_EQ(d.At(40000, 7).number, 4000007);
    EXPECT_DOUBLE_EQ(d.At(65535, 19).number, 6553519);
}

TEST_F(BiffWriterTest, FailedWritesLeaveNoFile) {
    // A folder that does not exist.
    TBiffWorkbook book;
    book.WriteText(0, 0, u"x");
    EXPECT_THROW(book.SaveToFile(Path("missing/a.xls")), EXlsError);

    // A write the file system refuses (a file-size limit stands in for a full disk).
    for (int r = 0; r < 2000; ++r) book.WriteText(r, 1, Utf8ToWide("row " + std::to_string(r)));
    const std::string file = Path("full.xls");
    {
        // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of
        // ending the test process; the limit applies to the whole process, so it is restored right
        // after both saves.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // 8192 bytes is less than the 2000 text rows need, so both the whole-book save and the
        // streaming writer run into the limit.
        small.rlim_cur = 8192;
        setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_THROW(book.SaveToFile(file), EXlsError);
        // The second argument is the code page used to decode the narrow strings passed to
        // WriteText.
        TXLSExport xls(Path("full2.xls"), 936);
        ASSERT_TRUE(xls.Open());
        for (int r = 0; r < 2000; ++r) xls.WriteText(r, 0, "row " + std::to_string(r));
        // The streaming writer reports the refused write at Close, which throws EXlsError.
        EXPECT_THROW(xls.Close(), EXlsError);
        setrlimit(RLIMIT_FSIZE, &old);
    }
    // Neither failed save leaves its target or any temporary file in the folder.
    EXPECT_TRUE(Files().empty());

    // A writer freed before closing leaves nothing either.
    {
        // The writer goes out of scope without Close; the check below shows that its destructor
        // removes what Open created.
        TXLSExport xls(Path("dropped.xls"), 936);
        ASSERT_TRUE(xls.Open());
        xls.WriteNumber(0, 0, 1);
    }
    EXPECT_TRUE(Files().empty());
    TXLSExport nowhere(Path("missing/b.xls"), 936);
    // Open reports a missing folder by returning false instead of throwing.
    EXPECT_FALSE(nowhere.Open());
}

TEST_F(BiffWriterTest, FileWriterDecodesItsCodePage) {
    TXLSExport xls(Path("cp.xls"), 950);
    ASSERT_TRUE(xls.Open());
    xls.WriteText(0, 0, "\xB3\x5D\xB3\xC6");  // 設備 in BIG5
    xls.WriteNumber(1, 0, 0.5);
    xls.Close();
    const auto d = ReadSheet(Path("cp.xls"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.At(0, 0).text, "設備");
    EXPECT_DOUBLE_EQ(d.At(1, 0).number, 0.5);
    // After a successful Close the folder holds only the target, so nothing temporary outlives the
    // write.
    EXPECT_EQ(Files(), std::vector<std::string>{"cp.xls"});
}

}  // namespace
}  // namespace tv
