/*
 * Tests the table-driven GB and BIG5 conversions. They read a file named Language from the code
 * table folder and map each double-byte pair to a table line by index. When that line is blank,
 * malformed or out of range, they fall back to the system conversion. The fixture points
 * TV_CODE_TABLE_DIR at a per-test folder, unloads any cached table and routes the module's
 * messages into a vector, and TearDown undoes all three. A table is loaded by the first conversion
 * and kept until UnloadCodeTable, so a test that rewrites the file must unload it to see the
 * change. A second fixture covers the registry switch and the system code page that control the
 * extended BIG5 mapping.
 */
#include "language/CodeTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Builds a byte string from integers, so non-ASCII pairs can be written in hex.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// The expected result whenever the table gives no usable entry: the platform's own code page
// conversion of the same pair.
std::string SystemPair(const std::string& pair, int from, int to) {
    return ConvertCodePage(pair, from, to);
}

// A code table folder of its own, chosen through TV_CODE_TABLE_DIR, and the messages shown.
class CodeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep folders of concurrent runs and of separate tests
        // apart.
        dir_ = fs::temp_directory_path() /
               ("codetable-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        ::setenv("TV_CODE_TABLE_DIR", dir_.c_str(), 1);
        // Drops any table cached by an earlier test, so the next conversion reads this test's
        // file.
        UnloadCodeTable();
        SetCodeTableMessageHook([this](const std::string& m) { messages_.push_back(m); });
    }
    void TearDown() override {
        SetCodeTableMessageHook({});
        UnloadCodeTable();
        ::unsetenv("TV_CODE_TABLE_DIR");
        fs::remove_all(dir_);
    }

    // big5Count BIG5 lines and gbCount GB lines; the given indices get a value, the rest none.
    // Section headers, blank lines and CRLF endings are sprinkled in: they must not shift indices.
    void WriteTable(int big5Count, const std::map<int, std::string>& big5, int gbCount,
                    const std::map<int, std::string>& gb) {
        std::ofstream out(dir_ / "Language", std::ios::binary);
        out << "[BIG5]\r\n\r\n";
        for (int k = 0; k < big5Count; ++k) {
            const auto it = big5.find(k);
            // Missing BIG5 values are written empty, and odd-numbered lines end in CRLF.
            out << "BIG5 line " << k << "=" << (it == big5.end() ? "" : it->second) << (k % 2 ? "\r\n" : "\n");
            if (k == 10)
                out << "   \n[still BIG5]\n";
        }
        out << "[GB]\n";
        for (int k = 0; k < gbCount; ++k) {
            const auto it = gb.find(k);
            // Missing GB values are two spaces, which the reader treats as blank.
            out << "GB" << k << "=" << (it == gb.end() ? "  " : it->second) << "\n";
        }
    }

    fs::path dir_;
    std::vector<std::string> messages_;
};

TEST_F(CodeTableTest, Big5PairsFindTheirEntryByIndex) {
    // Values start with any character: only characters 2 to 5 are read.
    WriteTable(500, {{0, ""}, {62, "$B1B2"}, {63, "xB3B4"}, {441, "$B7B8"}, {471, "~b5b6"}, {472, "$ZZZZ"}}, 0, {});
    struct Case { std::string in; std::string want; const char* what; };
    // A4 41 lands on index 472, whose value is not hex. A4 A1 is 471 + 63 = 534, past the 500
    // lines written. A lead byte of 0x90 is below A1 and gives a negative index. All three fall
    // back to the system conversion.
    const std::vector<Case> cases = {
        {"A", "A", "single bytes are copied"},
        {Bytes({0xA1, 0x7E}), Bytes({0xB1, 0xB2}), "trail 40..7E: index 62"},
        {Bytes({0xA1, 0xA1}), Bytes({0xB3, 0xB4}), "trail A1..FE: index 63"},
        {Bytes({0xA4, 0x40}), Bytes({0xB5, 0xB6}), "lead A4: index 471, lower-case hex"},
        {Bytes({0xA3, 0xE1}), Bytes({0x80}), "the euro pair becomes 0x80 whatever the entry"},
        {Bytes({0xA1, 0x40}), SystemPair(Bytes({0xA1, 0x40}), 950, 936), "blank entry: system"},
        {Bytes({0xA4, 0x41}), SystemPair(Bytes({0xA4, 0x41}), 950, 936), "malformed entry: system"},
        {Bytes({0xA4, 0xA1}), SystemPair(Bytes({0xA4, 0xA1}), 950, 936), "index 534 beyond the table"},
        {Bytes({0x90, 0x41}), SystemPair(Bytes({0x90, 0x41}), 950, 936), "negative index: system"},
        {Bytes({0xA1, 0x30}), Bytes({0xA1, 0x30}), "no pair: both bytes copied"},
        {Bytes({'a', 0xA1, 0x7E, 'b', 0xA4}), Bytes({'a', 0xB1, 0xB2, 'b', 0xA4}), "a lone lead byte at the end stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableBIG5ToGB(c.in), c.want) << c.what;
    // The fallbacks are silent: blank or bad entries produce no message.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CodeTableTest, GbPairsFindTheirEntryByIndexInEveryRange) {
    // The indices come from the ranges the cases trace. B0A1 = (0xB0-0xA1)*94 = 15*94 = 1410, and
    // 81FE = 8178 + 190 = 8368. FEA0 = 14290 + (0xFE-0xAA)*97 + 96 = 14290 + 84*97 + 96 = 22534.
    // A840 is the next index, 22535, and A9A0 = 22535 + 97 + 96 = 22728, the last of 22729 lines.
    WriteTable(3, {}, 22729,
               {{0, "$A4A8"}, {1410, "$A4A1"}, {8178, "$A4A2"}, {8368, "$A4A3"}, {14290, "$A4A4"},
                {22534, "$A4A5"}, {22535, "$A4A6"}, {22728, "$A4A7"}});
    struct Case { std::string in; std::string want; const char* what; };
    // AAA1 and A140 have no index, and B0A2 hits a two-space line, so all three use the system
    // conversion. 7F is never a trail byte, so 81 7F is copied byte by byte.
    const std::vector<Case> cases = {
        {Bytes({0xA1, 0xA1}), Bytes({0xA4, 0xA8}), "A1A1: index 0"},
        {Bytes({0xB0, 0xA1}), Bytes({0xA4, 0xA1}), "B0A1: (B0-A1)*94"},
        {Bytes({0x81, 0x40}), Bytes({0xA4, 0xA2}), "8140: 8178"},
        {Bytes({0x81, 0xFE}), Bytes({0xA4, 0xA3}), "81FE: 8178 + 190"},
        {Bytes({0xAA, 0x40}), Bytes({0xA4, 0xA4}), "AA40: 14290"},
        {Bytes({0xFE, 0xA0}), Bytes({0xA4, 0xA5}), "FEA0: 14290 + 84*97 + 96"},
        {Bytes({0xA8, 0x40}), Bytes({0xA4, 0xA6}), "A840: 22535"},
        {Bytes({0xA9, 0xA0}), Bytes({0xA4, 0xA7}), "A9A0: 22535 + 97 + 96"},
        {Bytes({0x80}), Bytes({0xA3, 0xE1}), "0x80 is the euro sign"},
        {Bytes({0xAA, 0xA1}), SystemPair(Bytes({0xAA, 0xA1}), 936, 950), "AAA1 has no index"},
        {Bytes({0xA1, 0x40}), SystemPair(Bytes({0xA1, 0x40}), 936, 950), "A140 has no index"},
        {Bytes({0xB0, 0xA2}), SystemPair(Bytes({0xB0, 0xA2}), 936, 950), "blank entry"},
        {Bytes({0x81, 0x7F, 'x'}), Bytes({0x81, 0x7F, 'x'}), "7F never trails"},
        {Bytes({'a', 0x80, 0xB0, 0xA1, 0xB0}), Bytes({'a', 0xA3, 0xE1, 0xA4, 0xA1, 0xB0}), "lone lead byte stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableGBToBIG5(c.in), c.want) << c.what;
    // GB lines are found after the BIG5 lines: the three BIG5 lines did not shift them.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CodeTableTest, FileOfOnlySectionLinesLeavesTheSystemConversion) {
    // Every line is bracketed, including one with an equals sign, so the file holds headers only
    // and no entries.
    std::ofstream(dir_ / "Language") << "[BIG5]\n[GB]\n[BIG5A440=$B0A1]\n";
    const std::string big5 = FromUtf8("設備運行量", CP_BIG5);
    const std::string gb = FromUtf8("行量", CP_GB);
    // With no entries, each pair falls back to the system conversion.
    EXPECT_EQ(TableBIG5ToGB(big5), ConvertCodePage(big5, CP_BIG5, CP_GB));
    EXPECT_EQ(TableGBToBIG5(gb), FromUtf8("行量", CP_BIG5));
    // 0x80 still becomes the euro pair without any table entry.
    EXPECT_EQ(TableGBToBIG5("\x80"), "\xA3\xE1");
    EXPECT_TRUE(messages_.empty());
    // The folder is taken from TV_CODE_TABLE_DIR, with a trailing slash added.
    EXPECT_EQ(CodeTableFolder(), dir_.string() + "/");
}

TEST_F(CodeTableTest, MissingFileIsReportedAtEveryConversionUntilItAppears) {
    const std::string big5 = FromUtf8("行量", CP_BIG5);
    // No file exists yet. Conversion still succeeds through the system, and each call reports the
    // missing file.
    EXPECT_EQ(TableBIG5ToGB(big5), FromUtf8("行量", CP_GB));
    EXPECT_EQ(TableGBToBIG5(FromUtf8("行", CP_GB)), FromUtf8("行", CP_BIG5));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Can't find file Language !!");
    EXPECT_EQ(messages_[1], "Can't find file Language !!");

    // A missing file is not cached. The file written now is read by the next conversion without
    // UnloadCodeTable, and the messages stop.
    WriteTable(64, {{63, "$B3B4"}}, 0, {});
    EXPECT_EQ(TableBIG5ToGB(Bytes({0xA1, 0xA1})), Bytes({0xB3, 0xB4}));
    EXPECT_EQ(TableBIG5ToGB(Bytes({0xA1, 0xA1})), Bytes({0xB3, 0xB4}));
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(CodeTableTest, TableIsReadOnce) {
    WriteTable(64, {{63, "$B3B4"}}, 0, {});
    EXPECT_EQ(TableBIG5ToGB(Bytes({0xA1, 0xA1})), Bytes({0xB3, 0xB4}));
    // Rewriting the file alone changes nothing: the table loaded above is still in use.
    WriteTable(64, {{63, "$C1C2"}}, 0, {});
    EXPECT_EQ(TableBIG5ToGB(Bytes({0xA1, 0xA1})), Bytes({0xB3, 0xB4}));
    UnloadCodeTable();
    EXPECT_EQ(TableBIG5ToGB(Bytes({0xA1, 0xA1})), Bytes({0xC1, 0xC2}));
}

// The table the build generates, found beside the executable's folder.
TEST(GeneratedCodeTable, ConvertsBetweenSimplifiedAndTraditional) {
    ::unsetenv("TV_CODE_TABLE_DIR");
    // Without the override, the folder is resolved relative to the executable, and any cached
    // table is dropped first.
    UnloadCodeTable();
    std::vector<std::string> messages;
    SetCodeTableMessageHook([&messages](const std::string& m) { messages.push_back(m); });

    struct Case { const char* gb; const char* big5; };
    const Case cases[] = {
        {"设备运行量", "設備運行量"},
        {"单据审核日期", "單據審核日期"},
        {"累计运行量：12.5 小时", "累計運行量：12.5 小時"},
    };
    for (const Case& c : cases) {
        const std::string gb = FromUtf8(c.gb, CP_GB);
        const std::string big5 = FromUtf8(c.big5, CP_BIG5);
        EXPECT_EQ(TableGBToBIG5(gb), big5) << c.gb;
        EXPECT_EQ(TableBIG5ToGB(big5), gb) << c.big5;
    }
    EXPECT_TRUE(messages.empty());
    // Only the end of the resolved folder is checked, because the prefix depends on where the
    // build places it.
    EXPECT_TRUE(CodeTableFolder().ends_with("share/tarvo/")) << CodeTableFolder();
    SetCodeTableMessageHook({});
    UnloadCodeTable();
}

// The registry switch and the system code page decide whether the extended mapping is used.
class ExtendedBig5Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The file does not exist until WriteRegistry is called, so the first check in a test sees
        // no registry at all.
        registry_ = fs::temp_directory_path() / ("registry-" + std::to_string(::getpid()) + ".ini");
        fs::remove(registry_);
        ::setenv("TV_REGISTRY", registry_.c_str(), 1);
    }
    void TearDown() override {
        // Removes any installed mapping and resets the flag and the system code page, so later
        // tests start from the defaults.
        RemoveExtendedBIG5();
        SetExtendedBig5(false);
        SetSystemCodePage(0);
        ::unsetenv("TV_REGISTRY");
        fs::remove(registry_);
    }
    void WriteRegistry(const std::string& values) {
        std::ofstream(registry_) << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=/nowhere/\n" << values;
    }

    fs::path registry_;
};

// Only the exact value 0 disables the mapping; a missing, empty, 1 or non-numeric value leaves it
// enabled.
TEST_F(ExtendedBig5Test, SwitchedOffOnlyByZero) {
    EXPECT_TRUE(IsExtendedBIG5Enabled()) << "no registry at all";
    struct Case { const char* values; bool want; };
    const Case cases[] = {
        {"", true}, {"UseKBIG5=\n", true}, {"UseKBIG5=1\n", true}, {"UseKBIG5=N\n", true},
        {"UseKBIG5=0\n", false},
    };
    for (const Case& c : cases) {
        WriteRegistry(c.values);
        EXPECT_EQ(IsExtendedBIG5Enabled(), c.want) << c.values;
    }
    // The same switch written under the current-user section has no effect.
    std::ofstream(registry_) << "[HKEY_CURRENT_USER\\Software\\KLB\\Veltrane]\nUseKBIG5=0\n";
    EXPECT_TRUE(IsExtendedBIG5Enabled()) << "only the local-machine hive counts";
}

// Installation takes effect only on a BIG5 system whose switch is not 0, and after
// RemoveExtendedBIG5 the mapping is off in every case.
TEST_F(ExtendedBig5Test, InstalledOnlyOnABig5SystemThatAllowsIt) {
    struct Case { int systemCodePage; const char* values; bool want; };
    const Case cases[] = {
        {CP_BIG5, "", true}, {CP_BIG5, "UseKBIG5=0\n", false}, {CP_GB, "", false}, {CP_ENGLISH, "", false},
    };
    for (const Case& c : cases) {
        SetSystemCodePage(c.systemCodePage);
        WriteRegistry(c.values);
        InstallExtendedBIG5();
        EXPECT_EQ(ExtendedBig5(), c.want) << c.systemCodePage << " " << c.values;
        RemoveExtendedBIG5();
        EXPECT_FALSE(ExtendedBig5()) << c.systemCodePage << " " << c.values;
    }
}

TEST_F(ExtendedBig5Test, InstalledMappingCarriesPairsOutsideTheTable) {
    SetSystemCodePage(CP_BIG5);
    InstallExtendedBIG5();
    // With the mapping installed, code page 0 turns these pairs, which the table lacks, into wide
    // characters and converts them back to the same bytes.
    const std::string outside = Bytes({0x81, 0x80, 0xA3, 0xC0});
    const std::u16string wide = MultiByteToWide(outside, 0);
    EXPECT_EQ(wide, (std::u16string{char16_t(0xA001), char16_t(0xC101)}));
    EXPECT_EQ(WideToMultiByte(wide, 0), outside);
}

}  // namespace
}  // namespace tv
