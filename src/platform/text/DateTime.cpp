/*
 * Dates and times are doubles whose whole part is a day number (25569 for 1970-01-01) and whose
 * fraction is the time of day. Encoding and decoding go through era-based civil arithmetic. Split
 * turns a value into a day and whole milliseconds, and decoding, DayOfWeek and IncMonth all share
 * it. FormatDateTime expands a format run by run of letters and recurses for the named formats.
 * TryStrToDateTime parses a date, a time or both with a small scanner. Names are fixed English,
 * and the named formats are fixed to yyyy/mm/dd and hh:nn(:ss).
 */
#include "platform/text/DateTime.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace tv {

namespace {

constexpr std::int64_t kMSecsPerDayInt = 86400000;
constexpr std::int64_t kUnixEpochDay = 25569;   // 1970-01-01 as a day number
constexpr std::int64_t kFirstDay = -693593;     // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;      // 9999-12-31

// Indexed by month - 1 and by DayOfWeek - 1, where 1 is Sunday.
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
const char* const kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

constexpr std::string_view kShortDateFormat = "yyyy/mm/dd";
constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
constexpr std::string_view kShortTimeFormat = "hh:nn";

// Proleptic Gregorian calendar on day numbers (civil-from-days arithmetic, era-based).
std::int64_t DayNumberFromCivil(int y, int m, int d)
{
    // Years count from March so the leap day ends the year. Worked: year 1970, month 1, day 1
    // gives era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 + 25569 =
    // 25569.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + kUnixEpochDay;
}

void CivilFromDayNumber(std::int64_t dayNumber, int& y, int& m, int& d)
{
    // Subtracting 146096 before dividing floors the era for days before era 0, since C++ division
    // truncates toward zero.
    const std::int64_t z = dayNumber - kUnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

// Milliseconds of |frac| of a day, rounded half up on the exact binary value of the fraction,
// so that a time built from whole milliseconds always decodes back to them.
std::int64_t RoundMilliseconds(double fraction)
{
    if (fraction <= 0) return 0;
    int exponent = 0;
    const double mantissa = std::frexp(fraction, &exponent);  // fraction = mantissa * 2^exponent
    // bits holds the 53-bit mantissa as an integer, so bits / 2^shift is the fraction exactly.
    // Worked: 0.5 gives exponent 0, bits 2^52 and shift 53, and (2^52 * 86400000 + 2^52) >> 53 =
    // 43200000.
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    const int shift = 53 - exponent;  // fraction = bits / 2^shift, shift >= 53
    // A fraction this small is under 2^-68 of a day, far below half a millisecond; the cut also
    // keeps the shift for half within 128 bits.
    if (shift > 120) return 0;
    // bits is below 2^53 and the day length below 2^27, so the product can reach about 2^80, past
    // 64 bits.
    const unsigned __int128 product = static_cast<unsigned __int128>(bits) * kMSecsPerDayInt;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<std::int64_t>((product + half) >> shift);
}

struct Parts {
    std::int64_t day = 0;   // the day number, the truncated value
    std::int64_t msec = 0;  // time of day, counted forward from midnight whatever the sign
};

// The date is the truncated value and the time the absolute fraction, as the class library
// reads negative date-times. A time that rounds up to midnight moves to the next day.
bool Split(TDateTime dt, Parts& parts)
{
    // For NaN, infinities and values beyond 1e9 days no parts are given, and callers fall back to
    // zeros or throw.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e9) return false;
    double whole = 0;
    // modf truncates toward zero: -1.25 gives day -1 and fraction -0.25, so msec is 21600000, six
    // hours after midnight.
    const double fraction = std::modf(dt, &whole);
    parts.day = static_cast<std::int64_t>(whole);
    parts.msec = RoundMilliseconds(std::fabs(fraction));
    // Example: 0.9999999999 rounds to 86400000 ms, which becomes msec 0 of the next day instead of
    // an hour 24.
    if (parts.msec >= kMSecsPerDayInt) {
        parts.msec -= kMSecsPerDayInt;
        ++parts.day;
    }
    return true;
}

TDateTime Compose(std::int64_t day, std::int64_t msec)
{
    const double time = static_cast<double>(msec) / kMSecsPerDay;
    // For negative days the time is subtracted, mirroring Split: Compose(-1, 21600000) is -1.25.
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

struct Fields {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Fields Explode(TDateTime dt)
{
    Fields f;
    DecodeDate(dt, f.year, f.month, f.day);
    DecodeTime(dt, f.hour, f.minute, f.second, f.msec);
    f.dayOfWeek = DayOfWeek(dt);
    return f;
}

void AppendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix)
{
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(s[at + i]) != prefix[i]) return false;
    }
    return true;
}

// An hour is shown on the 12-hour clock when an am/pm marker follows before the next hour.
bool TwelveHourClockAhead(std::string_view format, std::size_t from)
{
    char quote = 0;
    // Another hour ends the search, so in "hh:nn am/pm hh" the first hour is 12-hour and the last
    // 24-hour.
    for (std::size_t i = from; i < format.size(); ++i) {
        const char c = format[i];
        // A two-byte character in the system code page is stepped over whole, so its trail byte is
        // never read as 'h' or 'a'.
        if (IsLeadByte(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == 'h' || c == 'H') return false;
        else if ((c == 'a' || c == 'A') &&
                 (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                  StartsWithNoCase(format, i, "ampm")))
            return true;
    }
    return false;
}

void FormatInto(std::string& out, std::string_view format, const Fields& f, int depth)
{
    if (depth > 2) return;  // named formats never nest deeper; guards against a loop
    char lastLetter = 0;    // an 'm' right after an hour (separators aside) means minutes
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < format.size()) {
            out.append(format.substr(i, 2));  // a trail byte may look like a letter
            i += 2;
            continue;
        }
        char lc = Lower(c);
        std::size_t count = 1;
        while (i + count < format.size() && Lower(format[i + count]) == lc) ++count;
        if (lc >= 'a' && lc <= 'z') {
            // In "hh:mm" the second run becomes minutes, and lastLetter then holds 'n', so a later
            // "mm" without a new hour is a month again.
            if (lc == 'm' && lastLetter == 'h') lc = 'n';
            lastLetter = lc;
        }
        switch (lc) {
        case '\'':
        case '"': {
            // Quoted text is copied without its quotes, and an unclosed quote copies the rest of
            // the format. i is set here, so the shared step by count is skipped.
            const std::size_t end = format.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? format.size() : end;
            out.append(format.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        case 'y':
            // One or two y print the year modulo 100 in two digits; three or more print at least
            // four digits, so year 5 gives "0005".
            if (count <= 2) AppendNumber(out, f.year % 100, 2);
            else AppendNumber(out, f.year, 4);
            break;
        case 'm':
            if (count <= 2) AppendNumber(out, f.month, count == 1 ? 0 : 2);
            else if (f.month >= 1) out += (count == 3 ? kShortMonthNames : kLongMonthNames)[f.month - 1];
            break;
        case 'd':
            if (count <= 2) AppendNumber(out, f.day, count == 1 ? 0 : 2);
            else if (count <= 4 && f.dayOfWeek >= 1) out += (count == 3 ? kShortDayNames : kLongDayNames)[f.dayOfWeek - 1];
            else if (count >= 5) FormatInto(out, kShortDateFormat, f, depth + 1);
            break;
        case 'h': {
            int hour = f.hour;
            // Hour 0 shows as 12 and hour 13 as 1.
            if (TwelveHourClockAhead(format, i + count)) hour = hour % 12 == 0 ? 12 : hour % 12;
            AppendNumber(out, hour, count == 1 ? 0 : 2);
            break;
        }
        case 'n': AppendNumber(out, f.minute, count == 1 ? 0 : 2); break;
        case 's': AppendNumber(out, f.second, count == 1 ? 0 : 2); break;
        // One or two z print milliseconds unpadded; three or more pad to three digits.
        case 'z': AppendNumber(out, f.msec, count <= 2 ? 0 : 3); break;
        case 't':
            FormatInto(out, count == 1 ? kShortTimeFormat : kLongTimeFormat, f, depth + 1);
            break;
        case 'c':
            FormatInto(out, kShortDateFormat, f, depth + 1);
            // The time part is left out when hours, minutes and seconds are all zero; milliseconds
            // are not looked at.
            if (f.hour != 0 || f.minute != 0 || f.second != 0) {
                out += ' ';
                FormatInto(out, kLongTimeFormat, f, depth + 1);
            }
            break;
        case 'a': {
            const bool pm = f.hour >= 12;
            if (StartsWithNoCase(format, i, "am/pm")) {
                // A marker keeps the case written in the format: at hour 15, "AM/PM" gives "PM"
                // and "a/p" gives "p", while "ampm" always prints upper case.
                out.append(format.substr(pm ? i + 3 : i, 2));
                count = 5;
            } else if (StartsWithNoCase(format, i, "a/p")) {
                out += format[pm ? i + 2 : i];
                count = 3;
            } else if (StartsWithNoCase(format, i, "ampm")) {
                out += pm ? "PM" : "AM";
                count = 4;
            } else {
                // An 'a' run that matches no marker is copied as literal text.
                out.append(format.substr(i, count));
            }
            break;
        }
        default: out.append(format.substr(i, count)); break;
        }
        i += count;
    }
}

// --- parsing ---------------------------------------------------------------------------------

struct Scanner {
    std::string_view text;
    std::size_t pos = 0;

    void SkipSpaces()
    {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    bool Char(char c)
    {
        SkipSpaces();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Up to `maxDigits` digits; `digits` reports how many there were.
    bool Number(int& value, int& digits, int maxDigits = 4)
    {
        SkipSpaces();
        value = 0;
        digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Too many digits fail the whole number, so "12345" is no four-digit year.
            if (++digits > maxDigits) return false;
            value = value * 10 + (text[pos++] - '0');
        }
        return digits > 0;
    }
    bool AtEnd()
    {
        SkipSpaces();
        return pos == text.size();
    }
};

int CurrentYear()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// Two-digit years fall into the century window of the last 50 years and the next 49.
int ExpandYear(int year, int digits)
{
    // Years typed with three or more digits are kept as written, so "0099" is year 99.
    if (digits > 2) return year;
    const int base = CurrentYear() - 50;
    year += base / 100 * 100;
    // Worked, supposing the current year is 2030: base is 1980, "85" becomes 1985, and "05"
    // becomes 1905 and is pushed to 2005; the window runs from 1980 to 2079.
    if (year < base) year += 100;
    return year;
}

bool ScanDate(Scanner& s, std::int64_t& day)
{
    int a, b, c, da, db, dc;
    if (!s.Number(a, da) || !s.Char('/') || !s.Number(b, db)) return false;
    int year, month, dom;
    // Three numbers read as year/month/day, the short date order; two read as month/day in the
    // current year.
    if (s.Char('/')) {
        if (!s.Number(c, dc)) return false;
        year = ExpandYear(a, da);
        month = b;
        dom = c;
    } else {
        year = CurrentYear();
        month = a;
        dom = b;
    }
    TDateTime dt;
    // TryEncodeDate does the range checks, so "2/30" fails rather than rolling into March.
    if (!TryEncodeDate(year, month, dom, dt)) return false;
    day = static_cast<std::int64_t>(dt);
    return true;
}

bool ScanTime(Scanner& s, std::int64_t& msec)
{
    int hour, minute = 0, second = 0, ms = 0, digits;
    if (!s.Number(hour, digits, 2)) return false;
    bool hasMinutes = false;
    if (s.Char(':')) {
        if (!s.Number(minute, digits, 2)) return false;
        hasMinutes = true;
        if (s.Char(':')) {
            if (!s.Number(second, digits, 2)) return false;
            if (s.Char('.')) {
                // The fraction digits count as milliseconds as written: ".5" is 5 ms and ".500" is
                // 500.
                if (!s.Number(ms, digits, 3)) return false;
            }
        }
    }
    s.SkipSpaces();
    int ampm = 0;  // 1 am, 2 pm
    const std::string_view rest = s.text.substr(s.pos);
    // "am" and "pm" are tried before "a" and "p" so the whole word is consumed.
    for (auto [word, kind] : {std::pair{"am", 1}, std::pair{"pm", 2}, std::pair{"a", 1}, std::pair{"p", 2}}) {
        if (StartsWithNoCase(rest, 0, word)) {
            ampm = kind;
            s.pos += std::string_view(word).size();
            break;
        }
    }
    // A bare hour with no marker, such as "3", is not a time.
    if (!hasMinutes && !ampm) return false;
    if (ampm) {
        // With a marker the hour must be 1..12; 12am becomes 0, 12pm stays 12 and 3pm becomes 15.
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (ampm == 2 ? 12 : 0);
    }
    TDateTime t;
    // TryEncodeTime only validates here; msec is built from integers so no rounding enters.
    if (!TryEncodeTime(hour, minute, second, ms, t)) return false;
    msec = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    return true;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // A month outside 1..12 gives 0 days, which makes TryEncodeDate reject any day.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
    result = static_cast<double>(DayNumberFromCivil(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    result = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError("Invalid argument to time encode");
    return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    Parts p;
    // Non-finite and out-of-range values decode to year, month and day 0.
    if (!Split(dt, p) || p.day < kFirstDay || p.day > kLastDay) {
        year = month = day = 0;
        return;
    }
    CivilFromDayNumber(p.day, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec)
{
    Parts p;
    if (!Split(dt, p)) p.msec = 0;
    const auto ms = static_cast<int>(p.msec);
    hour = ms / 3600000;
    minute = ms / 60000 % 60;
    second = ms / 1000 % 60;
    msec = ms % 1000;
}

// 1 is Sunday through 7 Saturday; the extra +7 and modulo keep days before day 0 in range, so day
// -1 gives 6, Friday.
int DayOfWeek(TDateTime dt)
{
    Parts p;
    if (!Split(dt, p)) return 0;
    // Day 0 was a Saturday.
    return static_cast<int>(((p.day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::int64_t day = DayNumberFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60) is held at 59 so the time never reaches a full day.
    return Compose(day, ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + ms);
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time()
{
    const TDateTime now = Now();
    return now - std::trunc(now);
}

TDateTime IncMonth(TDateTime dt, int months)
{
    Parts p;
    int year, month, day;
    DecodeDate(dt, year, month, day);
    if (!Split(dt, p) || year == 0) throw EConvertError("Invalid argument to date encode");
    // Months are counted in one integer: month 11 plus 3 gives total year * 12 + 13, which is
    // month 2 of the next year, and a day 31 is then clamped to 28 or 29.
    std::int64_t total = static_cast<std::int64_t>(year) * 12 + (month - 1) + months;
    year = static_cast<int>(total / 12);
    month = static_cast<int>(total % 12) + 1;
    day = std::min(day, DaysInMonth(year, month));
    // A result outside years 1..9999 makes EncodeDate throw; the time of day is carried over
    // unchanged.
    const std::int64_t newDay = static_cast<std::int64_t>(EncodeDate(year, month, day));
    return Compose(newDay, p.msec);
}

std::string FormatDateTime(std::string_view format, TDateTime dt)
{
    std::string out;
    // An empty format prints like "c": the date, plus the time when it is not midnight.
    FormatInto(out, format.empty() ? std::string_view("c") : format, Explode(dt), 0);
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(kShortDateFormat, dt); }

std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

bool TryStrToDateTime(std::string_view text, TDateTime& result)
{
    Scanner s{text};
    std::int64_t day = 0, msec = 0;
    const std::size_t start = s.pos;
    if (ScanDate(s, day)) {
        // After a date a time is optional: "1/2" alone is that day at midnight, and "1/2 3pm" adds
        // 15:00.
        if (!s.AtEnd() && !ScanTime(s, msec)) return false;
    } else {
        // Without a date the text must be a time alone, which lands on day 0.
        s.pos = start;
        if (!ScanTime(s, msec)) return false;
    }
    // Any text left other than spaces makes the whole parse fail.
    if (!s.AtEnd()) return false;
    result = Compose(day, msec);
    return true;
}

}  // namespace tv
