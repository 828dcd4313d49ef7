/*
 * Checks the printf-like Format, the float-to-text helpers and the FormatFloat picture language. A
 * fixture sets the GB system code page, so that %s of a wide string is converted to GB bytes and a
 * precision cut never splits a double-byte character. Each case lists a format, its arguments as
 * FormatArg values of mixed kinds, and the exact expected text. A directive whose argument is
 * missing or has the wrong kind must throw EConvertError with a fixed message naming the format.
 */
#include "platform/text/Format.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace tv {
namespace {

// %s of a wide string and the double-byte cut depend on the system code page.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { SetSystemCodePage(CP_GB); }
    // Page 0 restores the default so later tests see the process setting.
    void TearDown() override { SetSystemCodePage(0); }
};

struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

TEST_F(FormatTest, IntegerDirectives)
{
    const FormatCase cases[] = {
        {"%s-%.4d", {"A", 7}, "A-0007"},
        {"%d", {42}, "42"},
        {"%D|%5d|%-5d|", {1, 42, 42}, "1|   42|42   |"},
        {"%.2d", {7}, "07"},
        {"%.4d", {-7}, "-0007"},
        {"%5.3d", {7}, "  007"},
        {"%.1d", {123}, "123"},
        {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
        {"%u", {-1}, "4294967295"},
        {"%x|%.4X|%x", {255, 255, -1}, "FF|00FF|FFFFFFFF"},
        {"%p", {0x1234}, "00001234"},
        {"%*d|%-*d|", {5, 42, 4, 7}, "   42|7   |"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormatTest, FloatDirectivesRoundTheDecimalText)
{
    const FormatCase cases[] = {
        {"%f", {1.5}, "1.50"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {1.005}, "1.00"},      // 1.00499999999999989 at 18 digits
        {"%3.2f", {1.005}, "1.00"},
        {"%.2f", {0.125}, "0.13"},      // an exact tie rounds away from zero
        {"%.1f", {-0.05}, "-0.1"},
        {"%.2f", {-0.001}, "0.00"},     // no sign on a value shown as zero
        {"%8.3f|", {-3.14159}, "  -3.142|"},
        {"%-*.*f|", {8, 1, 2.25}, "2.3     |"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {1234.5}, "1.23E+003"},
        {"%.3E", {-0.00012}, "-1.20E-004"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%g", {0.1}, "0.1"},
        {"%g", {1e20}, "1E20"},
        {"%.3g", {1234.5}, "1.23E3"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {999.5}, "1,000"},
        {"%.1n", {-12.25}, "-12.3"},
        {"%m", {-1234.5}, "-1,234.50"},
        {"%f", {std::numeric_limits<double>::infinity()}, "INF"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormatTest, TextDirectives)
{
    const std::string gb = "\xC9\xE8\xB1\xB8";  // "设备"
    const FormatCase cases[] = {
        {"%s", {std::u16string(u"设备")}, gb},
        {"%S!", {"x"}, "x!"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%.3s", {gb}, "\xC9\xE8"},     // never half a character
        {"%4s|%-4s|", {"ab", "ab"}, "  ab|ab  |"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"100%% %s", {std::string_view("done")}, "100% done"},
        {"no directives", {}, "no directives"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormatTest, WrongOrMissingArgumentsAreRefused)
{
    const FormatCase cases[] = {
        {"%d", {1.5}, ""},
        {"%f", {1}, ""},
        {"%s", {1}, ""},
        {"%x", {"1"}, ""},
        {"%d", {}, ""},
        {"%s %s", {"a"}, ""},
        {"%*d", {"x", 1}, ""},
        {"%z", {1}, ""},
        {"abc%", {}, ""},
        {"%2:d", {1, 2}, ""},
    };
    // A missing exception is recorded with ADD_FAILURE. An exception of another type would escape
    // the loop and fail the test.
    for (const FormatCase& c : cases) {
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << "no exception for " << c.format;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Format '" + std::string(c.format) + "' invalid or incompatible with argument");
        }
    }
}

TEST(FloatTextTest, FloatToStrIsGeneralWithFifteenDigits)
{
    struct Case { double value; const char* expected; };
    // Fifteen significant digits decide the form. 0.0001 stays fixed but 0.00001 becomes 1E-5, and
    // 1e15 needs 16 digits so it goes to exponent form. Rounding to 15 digits turns 0.1 + 0.2 into
    // 0.3.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e20, "1E20"},
        {0.00001, "1E-5"},
        {0.0001, "0.0001"},
        {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1.5e-10, "1.5E-10"},
        {0.1 + 0.2, "0.3"},
        {9.9999999999999995, "10"},
        {std::nan(""), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

TEST(FloatTextTest, FixedAndShortestTexts)
{
    EXPECT_EQ(FloatToStrF(1.005, 2), "1.00");
    EXPECT_EQ(FloatToStrF(2.5, 0), "3");
    EXPECT_EQ(FloatToStrF(-1234.5678, 3), "-1234.568");
    EXPECT_EQ(FloatToStrF(0.999, 2), "1.00");
    EXPECT_EQ(FloatToStrShortest(0.1), "0.1");

    // The fixed seed makes the random values reproducible. The shortest text of each value must
    // parse back with from_chars to exactly the same double.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::ldexp(mantissa(rng), exponent(rng));
        const std::string text = FloatToStrShortest(v);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, v) << text;
    }
}

TEST_F(FormatTest, FormatFloatPictures)
{
    struct Case { const char* format; double value; const char* expected; };
    const Case cases[] = {
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 12.0, "12"},
        {"0.00", 1.005, "1.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#.##", 0.5, ".5"},
        {"#.##", 1.0, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 1.0, "1.0"},
        {"000", 7.0, "007"},
        {"#", 0.0, ""},
        {"0", 123456.0, "123456"},
        {"00-00", 1234.0, "12-34"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.###E-0", 0.00012346, "1.235E-4"},
        {"0.###E-0", 0.00012345, "1.234E-4"},  // 1.23449999999999995E-4 at 18 digits
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0E+00", 0.0, "0E+00"},
        {"0.0e-00", -5e10, "-5.0e10"},
        {"'Total: '0.0", 5.0, "Total: 5.0"},
        {"\"#\"#,##0", 1234.0, "#1,234"},
        {"0.00;-0.00;'zero'", 0.0, "zero"},
        {"0.00;-0.00;'zero'", -0.001, "zero"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0.00;;'nil'", -5.0, "-5.00"},
        {"0.0;(0.0)", -5.0, "(5.0)"},
        {"0.0;(0.0)", 5.0, "5.0"},
        {"", 0.1, "0.1"},
        {"0;'less'", -5.0, "less"},
        {"0.00", 1e20, "1E20"},
        {"0.0", std::nan(""), "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST_F(FormatTest, FormatFloatKeepsDoubleByteLiterals)
{
    // GB 81 45 has an 'E' for its trail byte; it must not start an exponent.
    EXPECT_EQ(FormatFloat("0\x81\x45+0", 5.0), "0\x81\x45+5");
}

}  // namespace
}  // namespace tv
