/*
 * Table-driven tests of the runtime's string helpers. They cover splitting on whole
 * multi-character separators, padding, case-sensitive replacement, dates written and read in five
 * styles, eight-digit YMD and 17-digit stamp texts, duration texts, rounding and comparing doubles
 * by their decimal text, and converting Variants (including nested arrays) between wide strings
 * and code-page bytes. The code-page fixtures set the system code page to GB and reset it to 0
 * afterwards. The log fixture points TV_REGISTRY at a temporary ini, so failed conversions write
 * their alert log into a temporary directory.
 */
#include "runtime/LibStrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "platform/os/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "runtime/LibSys.h"

namespace tv {
namespace {

// ---- Texts and tokens ----------------------------------------------------------------------

TEST(LibStrsTokens, GetTokenFields) {
    // Indexes are 1-based; index 0, a negative index or one past the last field gives "". The
    // separator must match in full, so "x:y" split on "::" is a single field, and an empty
    // separator returns the whole text.
    struct Case { const char* text; const char* sep; int index; const char* want; };
    const Case cases[] = {
        {"a,b,c", ",", 1, "a"},   {"a,b,c", ",", 3, "c"},   {"a,b,c", ",", 4, ""},
        {"abc", ",", 1, "abc"},   {"abc", ",", 2, ""},      {"a,,b", ",", 2, ""},
        {"a,,b", ",", 3, "b"},    {"a,b,", ",", 3, ""},     {"", ",", 1, ""},
        {"a,b", ",", 0, ""},      {"a,b", ",", -1, ""},     {"k1::k2::k3", "::", 2, "k2"},
        {"k1::k2::k3", "::", 3, "k3"}, {"x:y", "::", 1, "x:y"}, {"a,b", "", 1, "a,b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetToken(c.text, c.sep, c.index), c.want) << c.text << " [" << c.sep << "] #" << c.index;
}

// Empty text has no tokens, but a lone "," has two empty ones. In ":::" the "::" match consumes
// two characters and leaves ":" as the second field.
TEST(LibStrsTokens, CountTokensCountsEmptyFields) {
    struct Case { const char* text; const char* sep; int want; };
    const Case cases[] = {
        {"", ",", 0},      {"a", ",", 1},       {"a,b,", ",", 3},   {",", ",", 2},
        {"a,,b", ",", 3},  {"a::b::c", "::", 3}, {":::", "::", 2},   {"ab", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountTokens(c.text, c.sep), c.want) << c.text << " [" << c.sep << "]";
}

// head starts as "stale" to show SplitFirst always overwrites it, even with "". Without a
// separator, all of the text moves to head and text becomes empty.
TEST(LibStrsTokens, SplitFirstMovesHeadOut) {
    struct Case { const char* text; const char* sep; const char* head; const char* rest; };
    const Case cases[] = {
        {"a;b;c", ";", "a", "b;c"}, {"abc", ";", "abc", ""}, {";x", ";", "", "x"},
        {"a;", ";", "a", ""},       {"k<>v<>w", "<>", "k", "v<>w"}, {"abc", "", "abc", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string head = "stale";
        SplitFirst(text, c.sep, head);
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// Neither pad truncates, a negative width returns the text as it is, and the pad character
// defaults to a space.
TEST(LibStrsTokens, Padding) {
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(PadLeft("ab", 4), "  ab");
    EXPECT_EQ(PadRight("ab", 4, '*'), "ab**");
    EXPECT_EQ(PadRight("abcde", 4), "abcde");
    EXPECT_EQ(PadLeft("x", -2), "x");

    EXPECT_EQ(ZeroPad(4, 7), "0007");
    EXPECT_EQ(ZeroPad(2, 123), "123");
    // The width counts digits only and the sign goes before the zeros: -5 at width 3 gives "-005".
    // The int64 minimum is printed in full without overflowing.
    EXPECT_EQ(ZeroPad(3, -5), "-005");
    EXPECT_EQ(ZeroPad(0, 0), "0");
    EXPECT_EQ(ZeroPad(1, std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(LibStrsTokens, ReplaceText) {
    struct Case { const char* text; const char* from; const char* to; bool trim; const char* want; };
    // A match formed across a replacement's edge is replaced as well ("aab" becomes "ab", then
    // "b"). Text inside a replacement is not searched again ("a.a" stops at "ab.ab"). An empty
    // search text changes nothing, and trim strips the ends of the result.
    const Case cases[] = {
        {"a-b-c", "-", "+", false, "a+b+c"},
        {"Abc abc", "abc", "x", false, "Abc x"},       // case-sensitive search
        {"abc", "abc", "ABC", false, "abc"},           // equal ignoring case: nothing replaced
        {"aab", "ab", "b", false, "b"},                // a replacement that forms a new match
        {"a.a", "a", "ab", false, "ab.ab"},            // new text holds the old: each once, no hang
        {"  a b  ", "b", "c", true, "a c"},
        {"  a b  ", "b", "c", false, "  a c  "},
        {"xyz", "", "q", false, "xyz"},
        {"$$TABLE1 join $$TABLE2", "$$", "dbo.", false, "dbo.TABLE1 join dbo.TABLE2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.from, c.to, c.trim), c.want) << c.text << ": " << c.from << "->" << c.to;
}

TEST(LibStrsTokens, IsLocalAddressOnlyLoopbackText) {
    EXPECT_TRUE(IsLocalAddress("127.0.0.1"));
    EXPECT_FALSE(IsLocalAddress("localhost"));
    EXPECT_FALSE(IsLocalAddress(" 127.0.0.1"));
    EXPECT_FALSE(IsLocalAddress("127.0.0.10"));
}

TEST(LibStrsVariants, IifAndBlank) {
    EXPECT_EQ(IIF(true, Variant(1), Variant("x")).AsInteger(), 1);
    EXPECT_EQ(IIF(false, Variant(1), Variant("x")).AsString(), "x");
    // Only empty and null are blank; "" and 0 are values.
    EXPECT_TRUE(VarIsBlank(Variant()));
    EXPECT_TRUE(VarIsBlank(Variant::Null()));
    EXPECT_FALSE(VarIsBlank(Variant("")));
    EXPECT_FALSE(VarIsBlank(Variant(0)));
}

// ---- Dates and times -----------------------------------------------------------------------

TEST(LibStrsDates, FormatDateStyle) {
    const TDateTime d = EncodeDate(2024, 3, 5);
    struct Case { int style; const char* sep; TDateTime date; const char* want; };
    // Style 1 is y/m/d, 2 is m/d/y and 3 is d/m/y. Styles 4 and 5 use the year minus 1911, so 2024
    // is 113. For 1924, style 4 writes "13" and style 5 zero-pads to "013". Only the first
    // separator character is used, date 0 or a style outside 1..5 gives "", and the time fraction
    // is dropped.
    const Case cases[] = {
        {1, "/", d, "2024/03/05"}, {2, "/", d, "03/05/2024"}, {3, "/", d, "05/03/2024"},
        {4, "/", d, "113/03/05"},  {5, "/", d, "113/03/05"},  {4, "", d, "1130305"},
        {1, "-.", d, "2024-03-05"},
        {4, "/", EncodeDate(1924, 3, 5), "13/03/05"}, {5, "/", EncodeDate(1924, 3, 5), "013/03/05"},
        {1, "/", 0, ""}, {0, "/", d, ""}, {6, "/", d, ""},
        {1, "/", d + 0.75, "2024/03/05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateStyle(c.style, c.sep, c.date), c.want) << "style " << c.style << " sep " << c.sep;
}

TEST(LibStrsDates, FormatDateTimeStyleAddsTime) {
    const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
    // The time follows one space as hh:nn:ss:zzz, with milliseconds in three digits.
    EXPECT_EQ(FormatDateTimeStyle(2, "/", dt), "03/05/2024 07:08:09:045");
    EXPECT_EQ(FormatDateTimeStyle(5, "", dt), "1130305 07:08:09:045");
}

TEST(LibStrsDates, StylesReadBackWhatTheyWrite) {
    const TDateTime dates[] = {EncodeDate(2024, 3, 5), EncodeDate(1999, 12, 31), EncodeDate(2000, 2, 29)};
    // 2000-02-29 checks that the leap day survives every style, both as a date and as the
    // eight-digit yyyymmdd text.
    for (int style = 1; style <= 5; ++style)
        for (TDateTime d : dates) {
            const std::string shown = FormatDateStyle(style, "/", d);
            EXPECT_EQ(ParseDateStyle(shown, style, "/"), d) << "style " << style << ": " << shown;
            int y = 0, m = 0, dd = 0;
            DecodeDate(d, y, m, dd);
            EXPECT_EQ(ConvertDateToYMD(shown, style, "/"), ZeroPad(4, y) + ZeroPad(2, m) + ZeroPad(2, dd))
                << "style " << style << ": " << shown;
        }
}

TEST(LibStrsDates, ParseDateStyle) {
    struct Case { const char* text; int style; const char* sep; TDateTime want; };
    // An out-of-range day rolls forward: 2024/02/30 is one day past the 29 days of February, so it
    // becomes March 1. Likewise 2023/12/40 is nine days past December 31, giving January 9. A bad
    // month, a year above 9999, fewer than three parts, non-digits, a negative or blank field,
    // style 6 or a missing separator all give 0. Spaces around the parts are ignored, and so are
    // extra parts.
    const Case cases[] = {
        {"2024/02/30", 1, "/", EncodeDate(2024, 3, 1)},   // the day rolls over
        {"2023/12/40", 1, "/", EncodeDate(2024, 1, 9)},
        {" 2024 / 3 / 5 ", 1, "/", EncodeDate(2024, 3, 5)},
        {"113-3-5", 4, "-", EncodeDate(2024, 3, 5)},
        {"2024/03/05/99", 1, "/", EncodeDate(2024, 3, 5)},
        {"2024/13/01", 1, "/", 0},   {"10000/01/01", 1, "/", 0}, {"2024/00/05", 1, "/", 0},
        {"2024/03", 1, "/", 0},      {"2024/x/05", 1, "/", 0},   {"-1/03/05", 1, "/", 0},
        {"   ", 1, "/", 0},          {"2024/03/05", 6, "/", 0},  {"20240305", 1, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDateStyle(c.text, c.style, c.sep), c.want) << c.text << " style " << c.style;
}

TEST(LibStrsDates, ConvertDateToYMD) {
    struct Case { const char* text; int style; const char* sep; const char* want; };
    // Style 9 reads as year first, like style 1. The short style-5 year 13 becomes 1924. Empty
    // text, a non-numeric part or too few parts gives "0".
    const Case cases[] = {
        {"2024/3/5", 1, "/", "20240305"},   {"3/5/2024", 2, "/", "20240305"},
        {"5/3/2024", 3, "/", "20240305"},   {"113/3/5", 4, "/", "20240305"},
        {"13/3/5", 5, "/", "19240305"},     {"2024/3/5", 9, "/", "20240305"},
        {"20240230", 1, "", "20240230"},    // no check that the date exists
        {"2024/13/45", 1, "/", "20241345"},
        {"", 1, "/", "0"},                  {"2024/x/5", 1, "/", "0"},
        {"2024/3", 1, "/", "0"},            {"202403", 1, "", "0"},
        {"1130305", 4, "", "30413005"},     // fixed columns even for the short official year
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertDateToYMD(c.text, c.style, c.sep), c.want) << c.text << " style " << c.style;
}

TEST(LibStrsDates, DateFromYMDAndIsValidYMD) {
    struct Case { const char* ymd; bool valid; TDateTime date; };
    // IsValidYMD needs eight digits that form a real date from 1753 to 9999. DateFromYMD, however,
    // still returns an existing date below that range.
    const Case cases[] = {
        {"20240305", true, EncodeDate(2024, 3, 5)},
        {"17530101", true, EncodeDate(1753, 1, 1)},
        {"99991231", true, EncodeDate(9999, 12, 31)},
        {"17521231", false, EncodeDate(1752, 12, 31)},  // exists, but before the stored range
        {"20240230", false, 0},
        {"20230229", false, 0},
        {"20240001", false, 0},
        {"00000101", false, 0},
        {"2024035", false, 0},
        {"202403051", false, 0},
        {"2024+3+5", false, 0},
        {"abcdefgh", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidYMD(c.ymd), c.valid) << c.ymd;
        EXPECT_EQ(DateFromYMD(c.ymd), c.date) << c.ymd;
    }
    // Empty text counts as valid and converts to date 0.
    EXPECT_TRUE(IsValidYMD(""));
    EXPECT_EQ(DateFromYMD(""), 0);
}

TEST(LibStrsDates, DateTimeFromStamp) {
    struct Case { const char* stamp; TDateTime want; };
    // The stamp is yyyymmddhhnnsszzz, exactly 17 characters after trailing spaces are ignored. A
    // date part with a zero month contributes nothing and leaves only the time. An impossible date
    // or time, a wrong length or a non-digit gives 0.
    const Case cases[] = {
        {"20240305123045500", EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 45, 500)},
        {"00000000123045500", EncodeTime(12, 30, 45, 500)},
        {"20240305123045500   ", EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 45, 500)},
        {"202403051230455000", 0},
        {"20240000080000000", EncodeTime(8, 0, 0, 0)},
        {"20240305000000000", EncodeDate(2024, 3, 5)},
        {"20240230123045500", 0},  // no such date
        {"20240305243045500", 0},  // no such time
        {"2024030512304550", 0},
        {"2024030512304550x", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DateTimeFromStamp(c.stamp), c.want) << c.stamp;
}

TEST(LibStrsDurations, SecondsToText) {
    struct Case { std::int64_t seconds; const char* want; };
    // Hours take at least four digits and grow as needed, a negative total is prefixed with "-",
    // and the int64 minimum is handled without overflow.
    const Case cases[] = {
        {0, "0000:00:00"},         {59, "0000:00:59"},          {3661, "0001:01:01"},
        {-3661, "-0001:01:01"},    {36000000, "10000:00:00"},   {-59, "-0000:00:59"},
        {std::numeric_limits<std::int64_t>::min(), "-2562047788015215:30:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsToText(c.seconds), c.want) << c.seconds;
}

TEST(LibStrsDurations, AddTimeText) {
    struct Case { const char* a; const char* b; int sign; std::int64_t total; const char* text; };
    // The result is a two-element array of total seconds and text. For sign -1, 5400 minus 7230
    // gives -1830, shown as "-0000:30:30". Sign 0, or a text without exactly two colons, shorter
    // than eight characters, with an empty part or a value too large, yields 0 and "000:00:00".
    // Spaces around a text are ignored.
    const Case cases[] = {
        {"0001:30:00", "0000:00:00", 1, 5400, "0001:30:00"},
        {"0001:30:00", "0000:00:00", 0, 0, "000:00:00"},
        {"0001:30:00", "0002:00:30", -1, -1830, "-0000:30:30"},
        {" 0010:00:00 ", "0000:59:59", 1, 39599, "0010:59:59"},
        {"00:00:00", "1:2:3:4", 1, 0, "000:00:00"},      // three colons
        {"0001:30", "0000:00:00", 1, 0, "000:00:00"},    // one colon
        {"0001-30-00", "0000:00:00", 1, 0, "000:00:00"},
        {"1:2:3", "0000:00:00", 1, 0, "000:00:00"},      // shorter than 8
        {"000000::0", "0000:00:00", 1, 0, "000:00:00"},  // an empty part
        {"99999999999999999999:00:00", "0000:00:00", 1, 0, "000:00:00"},
    };
    for (const Case& c : cases) {
        const Variant r = AddTimeText(c.a, c.b, c.sign);
        ASSERT_TRUE(r.IsArray()) << c.a;
        ASSERT_EQ(r.LowBound(1), 0);
        ASSERT_EQ(r.HighBound(1), 1);
        EXPECT_EQ(r[0].AsInt64(), c.total) << c.a << " " << c.sign << " " << c.b;
        EXPECT_EQ(r[1].AsString(), c.text) << c.a << " " << c.sign << " " << c.b;
    }
}

// ---- Numbers -------------------------------------------------------------------------------

TEST(LibStrsNumbers, RoundValueHalfAwayOnTheDecimalText) {
    struct Case { int decimals; double value; double want; };
    // Rounding is half away from zero on the decimal text, so 2.675, stored just below its decimal
    // value, still gives 2.68. The 1e-12 nudge and the large values below test where the double
    // alone can no longer carry the rounding.
    const Case cases[] = {
        {2, 2.675, 2.68},  {2, -2.675, -2.68}, {2, 1.005, 1.01},  {0, 0.5, 1},
        {0, -0.5, -1},     {0, 2.5, 3},        {3, 1.0005, 1.001}, {2, 1.004999, 1.0},
        {4, 0.1 + 0.2, 0.3}, {0, 123456789.5, 123456790}, {2, 0, 0},
        // Past 10^4 a nudge of 1e-12 no longer moves the double; the decimal text still rounds up.
        {2, 12345678.995, 12345679}, {2, -10000.005, -10000.01}, {1, 99999.95, 100000},
        // Within 1e-12 below a half the value rounds up; further below it does not.
        {2, 1.00499999999999, 1.01}, {2, -1.00499999999999, -1.01}, {0, 0.4999999999995, 1},
        {2, 1.0049999999985, 1.0}, {0, 2.499999999998, 2}, {0, -2.499999999998, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundValue(c.decimals, c.value), c.want) << c.value << " to " << c.decimals;
    // A result of zero is +0, even when rounding a negative value such as -0.001.
    EXPECT_FALSE(std::signbit(RoundValue(2, 0.0)));
    EXPECT_FALSE(std::signbit(RoundValue(2, -0.001)));
}

TEST(LibStrsNumbers, CompareValue) {
    struct Case { double a; double b; int want; };
    // Returns -1, 0 or 1. Values that agree to 15 significant digits are equal, so a difference of
    // 1e-11 on 1.0 is ignored while 1e-9 is not.
    const Case cases[] = {
        {0.1 + 0.2, 0.3, 0}, {1.0, 1.0 + 1e-11, 0}, {1.0, 1.0 + 1e-9, -1},
        {2.0, 1.0, 1},       {-1.0, 1.0, -1},       {1e15 + 1, 1e15, 0},  // 15 significant digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareValue(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

// ---- Code pages ----------------------------------------------------------------------------

class LibStrsCodePage : public ::testing::Test {
protected:
    // GB as the system code page is what the fallback conversions below rely on; TearDown resets
    // it to 0.
    void SetUp() override { SetSystemCodePage(CP_GB); }
    void TearDown() override { SetSystemCodePage(0); }

    static std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
    static std::string Big5(const char* utf8) { return FromUtf8(utf8, CP_BIG5); }
    static std::u16string Wide(const char* utf8) { return Utf8ToWide(utf8); }
};

TEST_F(LibStrsCodePage, WideAndBytesWithFallback) {
    EXPECT_EQ(WideToCodePage(Wide("設備"), CP_BIG5), Big5("設備"));
    EXPECT_EQ(WideToCodePage(Wide("设备"), CP_GB), Gb("设备"));
    EXPECT_EQ(CodePageToWide(Big5("設備"), CP_BIG5), Wide("設備"));
    // A code page the system cannot convert produces nothing: the system code page steps in.
    EXPECT_EQ(WideToCodePage(Wide("设备"), 12345), Gb("设备"));
    EXPECT_EQ(CodePageToWide(Gb("设备"), 12345), Wide("设备"));
    EXPECT_EQ(WideToCodePage(u"", CP_BIG5), "");
    EXPECT_EQ(CodePageToWide("", CP_BIG5), u"");
}

TEST_F(LibStrsCodePage, VariantToCodePageConvertsTexts) {
    // Empty and null stay as they are, and an integer keeps its type.
    EXPECT_TRUE(VariantToCodePage(Variant(), CP_BIG5).IsEmpty());
    EXPECT_TRUE(VariantToCodePage(Variant::Null(), CP_BIG5).IsNull());
    EXPECT_EQ(VariantToCodePage(Variant(42), CP_BIG5).Type(), varInteger);

    const Variant wide = VariantToCodePage(Variant(Wide("設備")), CP_BIG5);
    EXPECT_EQ(wide.Type(), varString);
    EXPECT_EQ(wide.RawString(), Big5("設備"));
    // A byte string is read in the system code page first.
    const Variant bytes = VariantToCodePage(Variant(Gb("行量")), CP_BIG5);
    EXPECT_EQ(bytes.RawString(), Big5("行量"));
}

TEST_F(LibStrsCodePage, VariantToCodePageRecursesIntoOneDimensionalArrays) {
    // Inside one-dimensional arrays, wide strings are converted and nested arrays are walked. Byte
    // strings, numbers and null are left alone.
    const Variant inner = Variant::ArrayOf({Variant(Wide("量")), Variant(7)});
    const Variant v = Variant::ArrayOf({Variant(Wide("設備")), Variant(Gb("设备")), Variant(1.5), inner,
                                        Variant::Null()});
    const Variant r = VariantToCodePage(v, CP_BIG5);
    ASSERT_EQ(r.HighBound(1), 4);
    EXPECT_EQ(r[0].RawString(), Big5("設備"));
    EXPECT_EQ(r[1].RawString(), Gb("设备"));  // byte strings inside arrays stay as they are
    EXPECT_EQ(r[2].AsDouble(), 1.5);
    EXPECT_EQ(r[3][0].Type(), varString);
    EXPECT_EQ(r[3][0].RawString(), Big5("量"));
    EXPECT_EQ(r[3][1].AsInteger(), 7);
    EXPECT_TRUE(r[4].IsNull());
    // The argument is a copy, never changed.
    EXPECT_EQ(v[0].Type(), varOleStr);
    EXPECT_EQ(v[3][0].Type(), varOleStr);
}

TEST_F(LibStrsCodePage, VariantToCodePageTwoDimensionalArraysDoNotRecurse) {
    // The bounds are 0..1 and 1..2. The elements of a two-dimensional array are converted, but an
    // array stored inside one is not walked, so its wide string stays varOleStr.
    Variant grid = Variant::CreateArray({{0, 1}, {1, 2}});
    grid.PutElement({0, 1}, Variant(Wide("設備")));
    grid.PutElement({1, 2}, Variant(Wide("行")));
    grid.PutElement({0, 2}, Variant::ArrayOf({Variant(Wide("量"))}));
    grid.PutElement({1, 1}, Variant(211));
    const Variant r = VariantToCodePage(grid, CP_BIG5);
    EXPECT_EQ(r.GetElement({0, 1}).RawString(), Big5("設備"));
    EXPECT_EQ(r.GetElement({1, 2}).RawString(), Big5("行"));
    EXPECT_EQ(r.GetElement({0, 2})[0].Type(), varOleStr);
    EXPECT_EQ(r.GetElement({1, 1}).AsInteger(), 211);
}

TEST_F(LibStrsCodePage, VariantFromCodePageIsTheMirror) {
    EXPECT_TRUE(VariantFromCodePage(Variant(), CP_BIG5).IsEmpty());
    // A byte string decodes to a wide varOleStr, while a wide string passes through.
    const Variant one = VariantFromCodePage(Variant(Big5("設備")), CP_BIG5);
    EXPECT_EQ(one.Type(), varOleStr);
    EXPECT_EQ(one.RawWide(), Wide("設備"));

    const Variant v = Variant::ArrayOf({Variant(Big5("設備")), Variant(Wide("ok")),
                                        Variant::ArrayOf({Variant(Big5("量"))}), Variant(3)});
    const Variant r = VariantFromCodePage(v, CP_BIG5);
    EXPECT_EQ(r[0].RawWide(), Wide("設備"));
    EXPECT_EQ(r[1].RawWide(), u"ok");
    EXPECT_EQ(r[2][0].RawWide(), Wide("量"));
    EXPECT_EQ(r[3].AsInteger(), 3);

    // As with VariantToCodePage, an array inside a two-dimensional array is not walked, so its
    // BIG5 bytes stay varString.
    Variant grid = Variant::CreateArray({{0, 0}, {0, 1}});
    grid.PutElement({0, 0}, Variant(Big5("行")));
    grid.PutElement({0, 1}, Variant::ArrayOf({Variant(Big5("量"))}));
    const Variant g = VariantFromCodePage(grid, CP_BIG5);
    EXPECT_EQ(g.GetElement({0, 0}).RawWide(), Wide("行"));
    EXPECT_EQ(g.GetElement({0, 1})[0].Type(), varString);
}

TEST_F(LibStrsCodePage, RoundTripThroughTheDatabaseCodePage) {
    const Variant v = Variant::ArrayOf({Variant(Wide("設備運行量")), Variant(Wide("TK001"))});
    // BIG5 can hold every character used here, so the round trip returns the same wide texts.
    const Variant back = VariantFromCodePage(VariantToCodePage(v, CP_BIG5), CP_BIG5);
    EXPECT_EQ(back[0].RawWide(), Wide("設備運行量"));
    EXPECT_EQ(back[1].RawWide(), u"TK001");
}

// A conversion that raises leaves the Variant as it was and says so in the "libstrs" log.
class LibStrsConversionLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes the process id, so parallel test runs do not share log
        // files.
        root_ = std::filesystem::temp_directory_path() / ("libstrs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        // The registry file sets ClientPath to the temporary root, which is where the alert log is
        // written.
        std::ofstream(root_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                              << root_.string() << "/\n";
        ::setenv("TV_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        SetSystemCodePage(12345);  // a system code page iconv cannot convert: every fallback fails
    }
    void TearDown() override {
        SetSystemCodePage(0);
        ::unsetenv("TV_REGISTRY");
        std::filesystem::remove_all(root_);
    }
    std::string Log() const {
        std::string text;
        // Reads today's "libstrs" alert log of kind "D".
        ReadFileBytes(AlertLogFileName("libstrs", "D", Now()), text);
        return text;
    }

    std::filesystem::path root_;
};

TEST_F(LibStrsConversionLog, FailedConversionsAreLoggedAndReturnTheOriginal) {
    const Variant wide = Variant::ArrayOf({Variant(u"x"), Variant(1)});
    // Code page 54321 cannot be converted, and with system code page 12345 the fallback fails too.
    // The element keeps its wide type and value, and a log line records the failure.
    const Variant to = VariantToCodePage(wide, 54321);
    EXPECT_EQ(to[0].Type(), varOleStr);
    EXPECT_EQ(to[0].RawWide(), u"x");
    EXPECT_NE(Log().find("] LINE[2735] "), std::string::npos) << Log();

    // The reverse direction also returns its input unchanged and writes its own log entry.
    const Variant from = VariantFromCodePage(Variant("y"), 54321);
    EXPECT_EQ(from.Type(), varString);
    EXPECT_EQ(from.RawString(), "y");
    EXPECT_NE(Log().find("] LINE[115] "), std::string::npos) << Log();
}

}  // namespace
}  // namespace tv
