/*
 * Checks the date and time helpers on day-number values, where the integer part counts days from
 * 1899-12-30 (day 0) and the fraction is the time of day. The tests cover leap years, encoding and
 * decoding over a four-century span, rejection of bad fields, millisecond-exact time decoding,
 * negative values, month stepping, format specifiers and parsing of the default text. A small
 * fixture holds two fixed values twelve hours apart for the format tests and resets the system
 * code page afterwards, because one test changes it.
 */
#include "platform/text/DateTime.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tv {
namespace {

struct Ymd { int y, m, d; };

TEST(DateTimeTest, LeapYearsAndMonthLengths)
{
    struct Case { int year; bool leap; };
    // The list covers every leap-year rule: 1900 and 2100 are skipped as centuries, 2000 and 2400
    // count as multiples of 400, and year 4 shows the rule holds for small years.
    const Case cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}, {4, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // Month numbers outside 1..12 are expected to give 0 rather than throw.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DateTimeTest, DayNumbersOfKnownDates)
{
    // Sunday is 1 and Saturday is 7 in these cases, so 1899-12-30 gives 7 and 2024-02-29, a
    // Thursday, gives 5.
    struct Case { Ymd date; double day; int dayOfWeek; };
    const Case cases[] = {
        {{1899, 12, 30}, 0, 7},     // a Saturday
        {{1899, 12, 29}, -1, 6},
        {{1900, 1, 1}, 2, 2},
        {{1900, 3, 1}, 61, 5},
        {{2000, 1, 1}, 36526, 7},
        {{2024, 2, 29}, 45351, 5},
        {{1, 1, 1}, -693593, 2},
        {{9999, 12, 31}, 2958465, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.date.y, c.date.m, c.date.d), c.day) << c.date.y << "-" << c.date.m << "-" << c.date.d;
        int y, m, d;
        DecodeDate(c.day, y, m, d);
        EXPECT_EQ((std::array{y, m, d}), (std::array{c.date.y, c.date.m, c.date.d})) << c.day;
        // Moving each value three quarters of a day away from zero places it late in its own day.
        // A negative value counts its time forward from its day, so -1.75 is 1899-12-29 at 18:00.
        // The weekday must therefore come from the date part and not from a rounded value.
        EXPECT_EQ(DayOfWeek(c.day >= 0 ? c.day + 0.75 : c.day - 0.75), c.dayOfWeek) << c.day;
    }
}

TEST(DateTimeTest, EveryDayOfFourCenturiesRoundTrips)
{
    // Each next day must encode to the previous number plus one. Four hundred years is one full
    // Gregorian cycle, and it includes the non-leap centuries 1900 and 2100 and the leap century
    // 2000.
    double expected = EncodeDate(1800, 1, 1);
    for (int y = 1800; y < 2200; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++expected) {
                TDateTime dt;
                ASSERT_TRUE(TryEncodeDate(y, m, d, dt));
                ASSERT_EQ(dt, expected) << y << "-" << m << "-" << d;
                int yy, mm, dd;
                DecodeDate(dt, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << dt;
            }
        }
    }
}

TEST(DateTimeTest, BadDatesAndTimesAreRefused)
{
    const Ymd badDates[] = {{2023, 2, 29}, {1900, 2, 29}, {2000, 2, 30}, {2024, 4, 31}, {2024, 1, 0},
                            {2024, 0, 1}, {2024, 13, 1}, {0, 1, 1}, {10000, 1, 1}, {-1, 1, 1}};
    for (const Ymd& b : badDates) {
        // The value 123 is a sentinel. A refused date must leave the output untouched.
        TDateTime dt = 123;
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, dt)) << b.y << "-" << b.m << "-" << b.d;
        EXPECT_EQ(dt, 123);
        EXPECT_THROW(EncodeDate(b.y, b.m, b.d), EConvertError);
    }
    struct Hms { int h, n, s, z; };
    // Each case is one past a field's range, or negative.
    const Hms badTimes[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const Hms& t : badTimes) {
        TDateTime dt;
        EXPECT_FALSE(TryEncodeTime(t.h, t.n, t.s, t.z, dt));
        EXPECT_THROW(EncodeTime(t.h, t.n, t.s, t.z), EConvertError);
    }
}

TEST(DateTimeTest, TimesDecodeToTheExactMillisecond)
{
    int h, n, s, z;
    DecodeTime(0.5, h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{12, 0, 0, 0}));
    DecodeTime(EncodeTime(12, 30, 45, 500), h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{12, 30, 45, 500}));

    // Every 997th millisecond of the day, alone and on dates far from day 0 in both directions.
    for (int ms = 0; ms < 86400000; ms += 997) {
        // The loop splits ms into fields. For example, ms = 997 * 45433 = 45296701 becomes
        // 12:34:56.701.
        const TDateTime t = EncodeTime(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        // Larger day numbers leave fewer bits of a double for the fraction. Decoding must still
        // round to the exact millisecond even at 2958465, which is 9999-12-31.
        for (double day : {0.0, 45351.0, 2958465.0}) {
            DecodeTime(day + t, h, n, s, z);
            ASSERT_EQ(((h * 60 + n) * 60 + s) * 1000 + z, ms) << day;
        }
        // Day -700 with time t is written as -700 - t, because the fraction of a negative value
        // counts forward from its day.
        DecodeTime(-700.0 - t, h, n, s, z);
        ASSERT_EQ(((h * 60 + n) * 60 + s) * 1000 + z, ms) << "negative";
    }
}

TEST(DateTimeTest, NegativeValuesCountTheTimeForwardFromTheDay)
{
    struct Case { double value; Ymd date; int hour; };
    // Taking -2.75 as an example, the date part is day -2 (1899-12-28) and the fraction .75 gives
    // 18:00.
    const Case cases[] = {
        {-1.5, {1899, 12, 29}, 12},
        {-1.25, {1899, 12, 29}, 6},
        {-0.25, {1899, 12, 30}, 6},
        {-2.75, {1899, 12, 28}, 18},
    };
    for (const Case& c : cases) {
        int y, m, d, h, n, s, z;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, z);
        EXPECT_EQ((std::array{y, m, d, h}), (std::array{c.date.y, c.date.m, c.date.d, c.hour})) << c.value;
    }
}

TEST(DateTimeTest, TimeRoundingUpToMidnightMovesToTheNextDay)
{
    // 0.9999999999 of a day is about 86399.99999 seconds. That rounds to 86400000 ms, so both the
    // time and the date roll over to 2024-03-01 00:00, a Friday (6).
    const double almost = 45351 + 0.9999999999;  // 23:59:59.99999...
    int y, m, d, h, n, s, z;
    DecodeDate(almost, y, m, d);
    DecodeTime(almost, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{2024, 3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(DayOfWeek(almost), 6);
}

TEST(DateTimeTest, IncMonthClampsTheDayAndKeepsTheTime)
{
    struct Case { Ymd from; int months; Ymd to; };
    const Case cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2024, 1, 15}, -13, {2022, 12, 15}},
        {{2024, 12, 1}, 1, {2025, 1, 1}},
        {{1899, 12, 29}, -1, {1899, 11, 29}},
    };
    // Adding the time to a negative date would move that date back a day. The time is subtracted
    // instead so that every case starts at 08:15.
    const TDateTime time = EncodeTime(8, 15, 0, 0);
    for (const Case& c : cases) {
        const TDateTime from = EncodeDate(c.from.y, c.from.m, c.from.d);
        const TDateTime withTime = from >= 0 ? from + time : from - time;
        const TDateTime to = IncMonth(withTime, c.months);
        int y, m, d, h, n, s, z;
        DecodeDate(to, y, m, d);
        DecodeTime(to, h, n, s, z);
        EXPECT_EQ((std::array{y, m, d, h, n}), (std::array{c.to.y, c.to.m, c.to.d, 8, 15}))
            << c.from.y << "-" << c.from.m << "-" << c.from.d << " + " << c.months;
    }
    // One month past 9999-12 leaves the supported year range.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

class FormatDateTimeTest : public ::testing::Test {
protected:
    void TearDown() override { SetSystemCodePage(0); }
    // Friday 2024-02-09 08:05:03.007
    const TDateTime morning = EncodeDate(2024, 2, 9) + EncodeTime(8, 5, 3, 7);
    const TDateTime evening = EncodeDate(2024, 2, 9) + EncodeTime(20, 5, 3, 7);
};

TEST_F(FormatDateTimeTest, Specifiers)
{
    struct Case { const char* format; bool eveningValue; const char* expected; };
    const Case cases[] = {
        {"yyyy/mm/dd", false, "2024/02/09"},
        {"yy/m/d", false, "24/2/9"},
        {"YYYY-MM-DD", false, "2024-02-09"},
        {"hh:nn:ss.zzz", false, "08:05:03.007"},
        {"h:n:s.z", false, "8:5:3.7"},
        {"hh:mm", false, "08:05"},         // m right after an hour means minutes
        {"mm hh mm", false, "02 08 05"},
        {"h:mm am/pm", false, "8:05 am"},
        {"h:mm am/pm", true, "8:05 pm"},
        {"hh AM/PM", true, "08 PM"},
        {"h a/p", true, "8 p"},
        {"h ampm", false, "8 AM"},
        {"hh", true, "20"},
        {"ddd mmm", false, "Fri Feb"},
        {"dddd, mmmm d", false, "Friday, February 9"},
        {"'yyyy' yyyy", false, "yyyy 2024"},
        {"\"at\" hh", false, "at 08"},
        {"yyyymmdd", false, "20240209"},
        {"c", false, "2024/02/09 08:05:03"},
        {"ddddd t", true, "2024/02/09 20:05"},
        {"", true, "2024/02/09 20:05:03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.eveningValue ? evening : morning), c.expected) << c.format;
}

TEST_F(FormatDateTimeTest, DefaultTexts)
{
    EXPECT_EQ(DateToStr(morning), "2024/02/09");
    EXPECT_EQ(DateTimeToStr(morning), "2024/02/09 08:05:03");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 9)), "2024/02/09");  // midnight shows no time
    EXPECT_EQ(DateToStr(0), "1899/12/30");
}

TEST_F(FormatDateTimeTest, DoubleByteCharactersAreLiteral)
{
    // "千" in BIG5 is A4 64: its trail byte is a 'd'.
    SetSystemCodePage(CP_BIG5);
    EXPECT_EQ(FormatDateTime("\xA4\x64yyyy", morning), "\xA4\x64" "2024");
    SetSystemCodePage(CP_ENGLISH);
    // Under CP_ENGLISH, byte A4 is a single character, so the following 'd' is read as the day
    // specifier and prints 9.
    EXPECT_EQ(FormatDateTime("\xA4\x64yyyy", morning), "\xA4" "92024");
}

TEST(DateTimeTest, ParsingTheDefaultFormats)
{
    struct Case { const char* text; bool ok; Ymd date; int h, n, s, z; };
    const Case cases[] = {
        {"2024/02/29", true, {2024, 2, 29}, 0, 0, 0, 0},
        {" 2024/2/9 13:45 ", true, {2024, 2, 9}, 13, 45, 0, 0},
        {"2024/02/09 08:05:03", true, {2024, 2, 9}, 8, 5, 3, 0},
        {"2024/02/09 1:05:06.007 pm", true, {2024, 2, 9}, 13, 5, 6, 7},
        {"2024/02/09 12:00 AM", true, {2024, 2, 9}, 0, 0, 0, 0},
        {"13:45", true, {1899, 12, 30}, 13, 45, 0, 0},
        {"24/2/29", true, {2024, 2, 29}, 0, 0, 0, 0},
        {"2023/02/29", false, {}, 0, 0, 0, 0},
        {"2024/13/01", false, {}, 0, 0, 0, 0},
        {"2024/02/09 24:00", false, {}, 0, 0, 0, 0},
        {"2024/02/09 13:00 pm", false, {}, 0, 0, 0, 0},
        {"2024/02/09x", false, {}, 0, 0, 0, 0},
        {"2024-02-09", false, {}, 0, 0, 0, 0},
        {"2024/", false, {}, 0, 0, 0, 0},
        {"", false, {}, 0, 0, 0, 0},
        {"abc", false, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a wrongly accepted text visible. Failing cases skip decoding
        // entirely.
        TDateTime dt = -1;
        ASSERT_EQ(TryStrToDateTime(c.text, dt), c.ok) << c.text;
        if (!c.ok) continue;
        int y, m, d, h, n, s, z;
        DecodeDate(dt, y, m, d);
        DecodeTime(dt, h, n, s, z);
        EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{c.date.y, c.date.m, c.date.d, c.h, c.n, c.s, c.z}))
            << c.text;
    }
    TDateTime back;
    // The value has 0 ms because the default text written by DateTimeToStr has no milliseconds, so
    // only such a value can survive the round trip exactly.
    const TDateTime value = EncodeDate(2031, 7, 4) + EncodeTime(23, 59, 58, 0);
    ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(value), back));
    EXPECT_EQ(back, value);
}

TEST(DateTimeTest, NowIsTodayPlusTimeOfDay)
{
    const TDateTime today = Date();
    const TDateTime now = Now();
    // Now's integer part must equal Date(). The year check catches a clock or epoch that is wildly
    // off.
    EXPECT_EQ(std::trunc(now), today);  // fails only across midnight
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
    int y, m, d;
    DecodeDate(now, y, m, d);
    EXPECT_GE(y, 2024);
}

}  // namespace
}  // namespace tv
