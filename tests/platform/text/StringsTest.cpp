/*
 * Tests the byte-string helpers: trimming, ASCII-only case changes and comparisons, integer and
 * float parsing and formatting, one-based Pos and Copy, and replace, quote and split. Most tests
 * build a table of inputs with expected results and check every row. Together they pin down two
 * things: bytes above 0x7F in double-byte text pass through untouched, and malformed or
 * out-of-range numbers are rejected whole rather than partly read.
 */
#include "platform/text/Strings.h"

#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace tv {
namespace {

TEST(StringsTest, TrimRemovesControlsAndSpacesOnly)
{
    // The string mixes tab, space, 0x01, CR, LF and 0x1F around an inner space. Trim must drop all
    // of the outer ones and keep the inner space, while TrimLeft and TrimRight each strip one side
    // only.
    const std::string s = "\t \x01 a b\r\n\x1f";
    EXPECT_EQ(Trim(s), "a b");
    EXPECT_EQ(TrimLeft(s), "a b\r\n\x1f");
    EXPECT_EQ(TrimRight(s), "\t \x01 a b");
    // An all-blank string trims to empty rather than failing.
    EXPECT_EQ(Trim("   "), "");
    // Bytes above 0x7F are text (GB lead bytes), never trimmed.
    EXPECT_EQ(Trim("\xC9\xE8 "), "\xC9\xE8");
}

TEST(StringsTest, CaseChangesLeaveDoubleByteCharactersAlone)
{
    // "設" in BIG5 is B3 5D; ']' must stay, and the GB "设" C9 E8 must not be folded.
    const std::string text = "ab\xB3\x5D\xC9\xE8Zz";
    EXPECT_EQ(UpperCase(text), "AB\xB3\x5D\xC9\xE8ZZ");
    EXPECT_EQ(LowerCase("A\xC1\xBF"), "a\xC1\xBF");
    // SameText ignores ASCII case but still needs equal length, so 'TK001' against 'TK0010'
    // differs by the extra byte.
    EXPECT_TRUE(SameText("Tk001", "TK001"));
    EXPECT_FALSE(SameText("TK001", "TK0010"));
    EXPECT_FALSE(SameText("\xE1", "\xC1"));  // no folding outside ASCII
}

TEST(StringsTest, ComparisonsOrderBytesUnsigned)
{
    // sign is the expected sign of CompareStr, which is case-sensitive over unsigned bytes, so
    // 'abc' beats 'ABC' because 0x61 > 0x41. textSign is the expected sign of CompareText, which
    // folds ASCII case first.
    struct Case { const char* a; const char* b; int sign; int textSign; };
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -1},
        {"b", "abc", 1, 1},
        {"\x80", "z", 1, 1},     // high bytes sort after ASCII
        {"a_", "A[", 1, 1},      // '_' > '[' whether folded to upper or not
        {"", "", 0, 0},
    };
    // Only the sign of a comparison is part of the contract, so results are reduced to -1, 0 or 1;
    // sign(-7) is -1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.textSign) << c.a << " vs " << c.b;
        // Each row is also checked with its operands swapped, so CompareText must be
        // antisymmetric.
        EXPECT_EQ(sign(CompareText(c.b, c.a)), -c.textSign) << c.b << " vs " << c.a;
    }
}

TEST(StringsTest, IntegerTexts)
{
    EXPECT_EQ(IntToStr(0), "0");
    // The minimum 64-bit value has no positive counterpart, yet it must still come out as its full
    // 19 digits with the sign.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    // IntToHex pads with zeros up to the digit count but never truncates, so 0xABCDEF with width 2
    // still gives six digits.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    // Negative values print as two's complement. -1 fits in 32 bits and gives eight digits, while
    // -0x100000000 needs 64 bits and gives sixteen.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(-0x100000000LL, 1), "FFFFFFFF00000000");
}

TEST(StringsTest, StrToIntAcceptsAndRejects)
{
    // A leading '$' or '0x' means hexadecimal, and hex text is read as a 32-bit pattern. So
    // '$FFFFFFFF' is -1, while '$100000000' is out of range. Blanks are allowed only around the
    // number, never inside it.
    struct Case { const char* text; bool ok; std::int32_t value; };
    const Case cases[] = {
        {"42", true, 42},
        {"  -42  ", true, -42},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"1.0", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // v is compared only when parsing succeeds, so what TryStrToInt leaves in v after a
        // failure is not part of the contract.
        std::int32_t v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // StrToIntDef must return the default exactly for the rows TryStrToInt refuses.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
    }
}

TEST(StringsTest, StrToInt64Range)
{
    std::int64_t v = 0;
    // Both 64-bit limits parse exactly and one past the maximum is refused. 4294967296 shows that
    // values beyond 32 bits are kept whole.
    ASSERT_TRUE(TryStrToInt64("-9223372036854775808", v));
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
    ASSERT_TRUE(TryStrToInt64("9223372036854775807", v));
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
    ASSERT_TRUE(TryStrToInt64("4294967296", v));
    EXPECT_EQ(v, 4294967296LL);
}

TEST(StringsTest, StrToIntErrorNamesTheText)
{
    try {
        // The EConvertError message quotes the text as given. Surrounding blanks are still
        // accepted, as the check after the catch shows.
        StrToInt("abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt(" 12 "), 12);
}

TEST(StringsTest, StrToFloatAcceptsAndRejects)
{
    struct Case { const char* text; bool ok; double value; };
    // The integer part and the fraction are each optional, but a bare '.', or an 'e' with no
    // digits on either side, fails. Underflow to 0 is accepted, while overflow, comma decimals,
    // inf, nan and hex are all rejected.
    const Case cases[] = {
        {"1.5", true, 1.5},
        {" -2.25 ", true, -2.25},
        {"+3", true, 3},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e3", true, 1000},
        {"1.5E-2", true, 0.015},
        {"2e+2", true, 200},
        {"1e-400", true, 0},
        {"1e400", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1,5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
        EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -99), c.ok ? c.value : -99) << c.text;
    }
    try {
        StrToFloat("abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

TEST(StringsTest, PosAndCopyAreOneBased)
{
    // Pos gives the 1-based index of the first match, 0 when there is none, and 0 for an empty
    // needle.
    EXPECT_EQ(Pos("c", "abcabc"), 3u);
    EXPECT_EQ(Pos("x", "abc"), 0u);
    EXPECT_EQ(Pos("", "abc"), 0u);

    // Copy clamps rather than failing. An index below 1 starts at the first byte ({-5,2} gives
    // 'ab'), and a count past the end stops there ({4,10} gives 'de'). An index past the end, or a
    // count of zero or less, gives empty, and even the largest 64-bit count yields the whole
    // string.
    struct Case { std::int64_t index; std::int64_t count; const char* expected; };
    const Case cases[] = {
        {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {4, 10, "de"},
        {5, 1, "e"}, {6, 1, ""}, {2, 0, ""}, {2, -1, ""},
        {1, std::numeric_limits<std::int64_t>::max(), "abcde"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy("abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(StringsTest, ReplaceQuoteSplit)
{
    // Matches are found left to right in the source only, and an empty pattern changes nothing.
    EXPECT_EQ(StringReplaceAll("a-b--c", "-", "+"), "a+b++c");
    EXPECT_EQ(StringReplaceAll("aaa", "aa", "a"), "aa");  // no re-scan of replaced text
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
    // QuotedStr wraps the text in single quotes and doubles each quote inside it.
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    // Empty fields are kept, including a trailing one. So n separators give n+1 parts, and an
    // empty input gives one empty part.
    EXPECT_EQ(SplitString("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitString("", ';'), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace tv
