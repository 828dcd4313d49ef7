#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace tv {
namespace {

// "设备运行量" in GB and its traditional form "設備運行量" in BIG5.
const std::string kGbText = "\xC9\xE8\xB1\xB8\xD4\xCB\xD0\xD0\xC1\xBF";
const std::string kBig5Text = "\xB3\x5D\xB3\xC6\xB9\x42\xA6\xE6\xB6\x71";

// Conversions share two process-wide switches; every test starts and ends with both cleared.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetExtendedBig5(false);
        SetSystemCodePage(0);
    }
};

TEST_F(CodePageTest, ChineseTextRoundTrips)
{
    struct Case { int codePage; std::string bytes; std::u16string wide; };
    const Case cases[] = {
        {CP_GB, kGbText, u"设备运行量"},
        {CP_BIG5, kBig5Text, u"設備運行量"},
        {CP_GB, "RV" + kGbText + " 01", u"RV设备运行量 01"},
        {CP_GB, "\x80", u"\u20AC"},  // the euro sign of the system table
        {CP_ENGLISH, "\x9B\xE1", u"\u00A2\u00DF"},
        {CP_UTF8, "\xE8\xAE\xBE\xF0\x9F\x98\x80", u"\u8BBE\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiByteToWide(c.bytes, c.codePage), c.wide) << c.codePage;
        EXPECT_EQ(WideToMultiByte(c.wide, c.codePage), c.bytes) << c.codePage;
    }
}

TEST_F(CodePageTest, BadInputBytesBecomeOneQuestionMarkEach)
{
    struct Case { int codePage; std::string bytes; std::u16string wide; };
    const Case cases[] = {
        {CP_GB, "a\xFF" "b", u"a?b"},
        {CP_GB, "ab\xC9", u"ab?"},               // lead byte cut off at the end
        {CP_GB, "\x81\x20x", u"? x"},            // a bad trail byte is kept as itself
        {CP_GB, "\xFF\xFF\xFF" + kGbText, u"???设备运行量"},
        {CP_BIG5, "\xA3\xE0", u"??"},            // a hole in the table
        {CP_UTF8, "\xC3(\xE8\xAE", u"?(??"},
        {CP_UTF8, "\xED\xA0\x80", u"???"},       // an encoded surrogate is not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(MultiByteToWide(c.bytes, c.codePage), c.wide) << c.codePage;
}

TEST_F(CodePageTest, UnmappableWideCharactersBecomeQuestionMarks)
{
    struct Case { int codePage; std::u16string wide; std::string bytes; };
    const Case cases[] = {
        {CP_ENGLISH, u"a\u20ACb", "a?b"},
        {CP_ENGLISH, u"设备", "??"},
        {CP_GB, u"x\U0001F600y", "x?y"},          // one mark for a whole surrogate pair
        {CP_GB, std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},  // lone surrogate
        {CP_BIG5, u"设备", "??"},                 // simplified forms are not in BIG5
        {CP_UTF8, std::u16string(1, char16_t(0xDC00)), "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(WideToMultiByte(c.wide, c.codePage), c.bytes) << c.codePage;
}

TEST_F(CodePageTest, LongTextSurvivesInOnePiece)
{
    std::string gb;
    std::u16string wide;
    for (int i = 0; i < 20000; ++i) {
        gb += kGbText + "x" + std::to_string(i % 10);
        wide += u"设备运行量x" + std::u16string(1, char16_t(u'0' + i % 10));
    }
    EXPECT_EQ(MultiByteToWide(gb, CP_GB), wide);
    EXPECT_EQ(WideToMultiByte(wide, CP_GB), gb);
}

TEST_F(CodePageTest, ConvertBetweenCodePagesAndUtf8)
{
    // 行 and 量 are written alike in both scripts and exist in both tables.
    EXPECT_EQ(ConvertCodePage("\xD0\xD0\xC1\xBF", CP_GB, CP_BIG5), "\xA6\xE6\xB6\x71");
    EXPECT_EQ(ToUtf8(kGbText, CP_GB), "设备运行量");
    EXPECT_EQ(FromUtf8("設備運行量", CP_BIG5), kBig5Text);
    EXPECT_EQ(WideToUtf8(u"設備"), "設備");
    EXPECT_EQ(Utf8ToWide("設備"), u"設備");
    EXPECT_EQ(MultiByteToWide(""), u"");
    EXPECT_EQ(WideToMultiByte(u""), "");
}

// A text the database layer passes on without converting must read the same either way.
TEST_F(CodePageTest, TextsTheSameInUtf8AreKnownWithoutConverting)
{
    struct Case {
        std::string text;
        int codePage;
        bool same;
    };
    const std::vector<Case> cases = {
        {"EQ-002 km 20240301", CP_GB, true},   {"EQ-002", CP_BIG5, true},        {"EQ-002", CP_ENGLISH, true},
        {"", CP_GB, true},                     {kGbText, CP_GB, false},          {kBig5Text, CP_BIG5, false},
        {"", CP_ENGLISH, false},           {"a", CP_GB, false},          {"设备", CP_UTF8, true},
        {"plain", 1252, false},  // a page this layer does not know is never assumed to keep ASCII
        {"plain", 0, true},                    {"³]", 0, false},
    };
    SetSystemCodePage(CP_BIG5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.codePage));
        EXPECT_EQ(SameAsUtf8(c.text, c.codePage), c.same);
        if (c.same) {
            EXPECT_EQ(ToUtf8(c.text, c.codePage), c.text);
            EXPECT_EQ(FromUtf8(c.text, c.codePage), c.text);
        }
    }
}

TEST_F(CodePageTest, SystemCodePageOverrideAppliesToCodePageZero)
{
    SetSystemCodePage(CP_BIG5);
    EXPECT_EQ(SystemCodePage(), CP_BIG5);
    EXPECT_EQ(MultiByteToWide(kBig5Text), u"設備運行量");
    EXPECT_TRUE(IsLeadByte(0xB3));
    SetSystemCodePage(CP_ENGLISH);
    EXPECT_FALSE(IsLeadByte(0xB3));
    EXPECT_EQ(ToUtf8("\x9B"), "\u00A2");
}

TEST_F(CodePageTest, LocaleNamesPickTheCodePage)
{
    struct Case { const char* locale; int codePage; };
    const Case cases[] = {
        {"zh_CN.UTF-8", CP_GB}, {"zh_SG", CP_GB}, {"zh_TW.Big5", CP_BIG5}, {"zh_HK.UTF-8", CP_BIG5},
        {"en_US.UTF-8", CP_ENGLISH}, {"C", CP_ENGLISH}, {"zh", CP_ENGLISH}, {"", CP_ENGLISH},
    };
    for (const Case& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}

// The environment is read once per process, so each case runs in a fresh child process.
TEST_F(CodePageTest, EnvironmentPicksTheSystemCodePage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* tvCodePage; const char* lcAll; const char* lang; int codePage; };
    const Case cases[] = {
        {"950", nullptr, "zh_CN.UTF-8", CP_BIG5},
        {"1252", nullptr, "zh_CN.UTF-8", CP_GB},     // an unknown override is ignored
        {nullptr, "zh_TW.UTF-8", "zh_CN.UTF-8", CP_BIG5},
        {nullptr, "", "zh_HK", CP_BIG5},
        {nullptr, nullptr, "de_DE.UTF-8", CP_ENGLISH},
        {nullptr, nullptr, nullptr, CP_ENGLISH},
    };
    auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                put("TV_CODEPAGE", c.tvCodePage);
                put("LC_ALL", c.lcAll);
                put("LC_CTYPE", nullptr);
                put("LANG", c.lang);
                std::exit(SystemCodePage() == c.codePage ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.lang ? c.lang : "no LANG");
    }
}

TEST_F(CodePageTest, LeadBytes)
{
    for (int cp : {CP_GB, CP_BIG5}) {
        EXPECT_FALSE(IsLeadByte(0x80, cp));
        EXPECT_TRUE(IsLeadByte(0x81, cp));
        EXPECT_TRUE(IsLeadByte(0xFE, cp));
        EXPECT_FALSE(IsLeadByte(0xFF, cp));
        EXPECT_FALSE(IsLeadByte('A', cp));
    }
    EXPECT_FALSE(IsLeadByte(0xB3, CP_ENGLISH));
    EXPECT_FALSE(IsLeadByte(0xB3, CP_UTF8));
}

TEST_F(CodePageTest, ExtendedBig5PairsRoundTrip)
{
    SetExtendedBig5(true);
    struct Case { std::string bytes; char16_t wide; };
    const Case cases[] = {
        {"\x81\x80", 0xA001},
        {"\xFE\xA0", 0xC07E},
        {"\xA3\xC0", 0xC101},
        {"\xA3\xDF", 0xC120},
        {"\xA3\xE1", 0xC122},
        {"\xA3\xFE", 0xC13F},
        {"\xC8\x90", 0xB048},
    };
    for (const Case& c : cases) {
        const std::u16string wide(1, c.wide);
        EXPECT_EQ(MultiByteToWide(c.bytes, CP_BIG5), wide) << std::hex << int(c.wide);
        EXPECT_EQ(WideToMultiByte(wide, CP_BIG5), c.bytes) << std::hex << int(c.wide);
    }
    // Ordinary text around the pairs is converted as usual, on both sides.
    const std::string mixed = "A" + kBig5Text.substr(0, 2) + "\x81\x80" + kBig5Text.substr(2) + "\xA3\xC0z";
    const std::u16string wide = u"A設" + std::u16string(1, char16_t(0xA001)) + u"備運行量" +
                                std::u16string(1, char16_t(0xC101)) + u"z";
    EXPECT_EQ(MultiByteToWide(mixed, CP_BIG5), wide);
    EXPECT_EQ(WideToMultiByte(wide, CP_BIG5), mixed);
}

TEST_F(CodePageTest, ExtendedBig5LeavesOtherPairsToTheTable)
{
    SetExtendedBig5(true);
    EXPECT_EQ(MultiByteToWide("\xA3\xE0", CP_BIG5), u"??");
    EXPECT_EQ(WideToMultiByte(std::u16string(1, char16_t(0xC121)), CP_BIG5), "?");  // would be A3 E0
    EXPECT_EQ(WideToMultiByte(u"\u20AC", CP_BIG5), "\xA3\xE1");                     // the table's euro
    EXPECT_EQ(MultiByteToWide(kBig5Text, CP_BIG5), u"設備運行量");
    // A trail byte of an ordinary pair is not taken for the lead of an extended one.
    EXPECT_EQ(MultiByteToWide("\xA6\xE6\x81\x80", CP_BIG5), u"行\uA001");
    EXPECT_EQ(MultiByteToWide("\x81", CP_BIG5), u"?");
}

TEST_F(CodePageTest, ExtendedBig5OnlyForBig5)
{
    const std::u16string extended(1, char16_t(0xA001));
    EXPECT_NE(MultiByteToWide("\x81\x80", CP_BIG5), extended);  // off by default
    SetExtendedBig5(true);
    EXPECT_NE(MultiByteToWide("\x81\x80", CP_GB), extended);
    EXPECT_EQ(WideToMultiByte(extended, CP_GB), "?");
    SetSystemCodePage(CP_BIG5);
    EXPECT_EQ(MultiByteToWide("\x81\x80"), extended);
    EXPECT_EQ(WideToMultiByte(extended), "\x81\x80");
    SetSystemCodePage(CP_GB);
    EXPECT_NE(MultiByteToWide("\x81\x80"), extended);
}

TEST_F(CodePageTest, RandomBytesAndUnitsAlwaysConvert)
{
    // Whatever comes in, every byte or unit yields at most one character and nothing is lost
    // from the valid text that follows.
    std::mt19937 rng(7);
    for (bool extended : {false, true}) {
        SetExtendedBig5(extended);
        for (int cp : {CP_GB, CP_BIG5, CP_ENGLISH, CP_UTF8}) {
            for (int round = 0; round < 300; ++round) {
                std::string bytes(rng() % 40, '\0');
                for (char& b : bytes) b = static_cast<char>(rng());
                const std::u16string wide = MultiByteToWide(bytes + "\n|ok", cp);
                ASSERT_LE(wide.size(), bytes.size() + 4);
                ASSERT_EQ(wide.substr(wide.size() - 3), u"|ok") << cp;
                std::u16string units(rng() % 40, u'\0');
                for (char16_t& u : units) u = static_cast<char16_t>(rng());
                const std::string back = WideToMultiByte(units + u"\n|ok", cp);
                ASSERT_EQ(back.substr(back.size() - 3), "|ok") << cp;
            }
        }
    }
}

TEST_F(CodePageTest, ThreadsConvertIndependently)
{
    // Each thread keeps its own converters; interleaved use must not mix their states.
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const bool gb = t % 2 == 0;
            const std::string bytes = gb ? kGbText : kBig5Text;
            const std::u16string wide = gb ? u"设备运行量" : u"設備運行量";
            for (int i = 0; i < 2000; ++i) {
                if (MultiByteToWide(bytes, gb ? CP_GB : CP_BIG5) != wide) ++failures[t];
                if (WideToMultiByte(wide, gb ? CP_GB : CP_BIG5) != bytes) ++failures[t];
                if (MultiByteToWide("\xFF" + bytes, gb ? CP_GB : CP_BIG5) != u"?" + wide) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tv
