/*
 * Shared text, date, number and code-page helpers of the runtime library. The token helpers split
 * texts on a separator of any length and count fields from 1. The date readers build on them: they
 * split off three fields, read each with FieldToInt and reorder them by style. The stored
 * "YYYYMMDD" and 17-digit stamp forms are read with DigitsToInt instead. Durations "h:m:s" become
 * 64-bit seconds under overflow checks, and SecondsToText writes them back. Numbers make a
 * 15-digit text round trip before they are rounded or compared. Variant conversion walks one- and
 * two-dimensional arrays, and the public wrappers log any failure and return the input unchanged.
 */
#include "runtime/LibStrs.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "runtime/LibSys.h"

namespace tv {

namespace {

// StrToIntDef over a trimmed field.
int FieldToInt(std::string_view field, int fallback) {
    // A field that does not read as a 32-bit integer after trimming gives the fallback.
    // ParseDateStyle passes -1 and ConvertDateToYMD passes 0, so either way the field fails their
    // positive check.
    std::int32_t v = 0;
    return TryStrToInt(Trim(field), v) ? v : fallback;
}

// Digits only: the stored date texts have no signs, spaces or hex forms.
bool DigitsToInt(std::string_view s, int& out) {
    // Nine digits at most keeps the value below 1,000,000,000, inside int, so the loop needs no
    // overflow check; an empty text is refused.
    if (s.empty() || s.size() > 9)
        return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

std::string SubStr(std::string_view s, std::size_t index1, std::size_t count) {
    // index1 counts from 1, and 0 or a value past the end gives an empty text. count may run past
    // the end, because substr clips it. SubStr("20240301", 5, 2) gives "03".
    if (index1 == 0 || index1 > s.size())
        return {};
    return std::string(s.substr(index1 - 1, count));
}

// Date plus time of day as the class library combines them (before day 0 the time counts
// towards the past as well).
TDateTime Combine(TDateTime date, TDateTime time) {
    return date < 0 ? date - time : date + time;
}

// Text round trip with 15 significant digits, so that 0.1 + 0.2 reads as 0.3.
double Normalise(double value) {
    double out = value;
    return TryStrToFloat(FloatToStr(value), out) ? out : value;
}

bool CheckedTotal(std::int64_t h, std::int64_t m, std::int64_t s, std::int64_t& total) {
    std::int64_t hs = 0;
    // Each product and sum is checked with the compiler's overflow builtins, so oversized hours or
    // minutes make the duration fail instead of wrapping.
    if (__builtin_mul_overflow(h, std::int64_t{3600}, &hs))
        return false;
    std::int64_t ms = 0;
    if (__builtin_mul_overflow(m, std::int64_t{60}, &ms))
        return false;
    return !__builtin_add_overflow(hs, ms, &total) && !__builtin_add_overflow(total, s, &total);
}

// Reads "h:m:s" (already checked to hold digits and two colons) into seconds.
bool DurationSeconds(std::string_view text, std::int64_t& total) {
    std::int64_t parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        if (!TryStrToInt64(Trim(GetToken(text, ":", k + 1)), parts[k]))
            return false;
    return CheckedTotal(parts[0], parts[1], parts[2], total);
}

bool IsDurationText(const std::string& t) {
    // Eight characters is the shortest accepted form, as in "00:00:00". Only digits and exactly
    // two colons may appear, so "1:2:3" fails for length, and signs, blanks and decimal points are
    // refused.
    if (t.size() < 8)
        return false;
    int colons = 0;
    for (char c : t) {
        if (c == ':')
            ++colons;
        else if (c < '0' || c > '9')
            return false;
    }
    return colons == 2;
}

void LogConversionFailure(const char* line, const char* what) {
    try {
        WriteAlertLog("libstrs", std::string(line) + what, "D");
    } catch (...) {
        // The log is the last resort; a failing log must not break the conversion's caller.
    }
}

Variant WideToCodePageVariant(const Variant& v, int codePage) {
    // An OLE string is taken as stored; any other variant is first converted to wide text.
    const std::u16string wide = v.BaseType() == varOleStr ? v.RawWide() : v.AsWide();
    return Variant(WideToCodePage(wide, codePage));
}

Variant CodePageToWideVariant(const Variant& v, int codePage) {
    const std::string bytes = v.BaseType() == varString ? v.RawString() : v.AsString();
    return Variant(CodePageToWide(bytes, codePage));
}

Variant ToCodePage(const Variant& v, int codePage) {
    // Blank variants and scalars that are not text pass through unchanged.
    if (v.IsBlank())
        return v;
    if (!v.IsArray())
        return v.IsStr() ? WideToCodePageVariant(v, codePage) : v;
    Variant result = v;
    // In one dimension, nested arrays are converted recursively and only OLE-string items change.
    // In two dimensions only OLE-string elements change and nested arrays are left alone. Arrays
    // with more dimensions come back as they were.
    if (v.DimCount() == 1) {
        for (int i = v.LowBound(1); i <= v.HighBound(1); ++i) {
            const Variant item = v[i];
            if (item.IsArray())
                result.Put(i, ToCodePage(item, codePage));
            else if (item.Type() == varOleStr)
                result.Put(i, WideToCodePageVariant(item, codePage));
        }
    } else if (v.DimCount() == 2) {
        for (int i = v.LowBound(1); i <= v.HighBound(1); ++i)
            for (int j = v.LowBound(2); j <= v.HighBound(2); ++j) {
                const Variant item = v.GetElement({i, j});
                if (item.Type() == varOleStr)
                    result.PutElement({i, j}, WideToCodePageVariant(item, codePage));
            }
    }
    return result;
}

// The mirror of ToCodePage: byte strings in codePage become wide strings, with the same walk over
// arrays.
Variant FromCodePage(const Variant& v, int codePage) {
    if (v.IsBlank())
        return v;
    if (!v.IsArray())
        return v.IsStr() ? CodePageToWideVariant(v, codePage) : v;
    Variant result = v;
    if (v.DimCount() == 1) {
        for (int i = v.LowBound(1); i <= v.HighBound(1); ++i) {
            const Variant item = v[i];
            if (item.IsArray())
                result.Put(i, FromCodePage(item, codePage));
            else if (item.Type() == varString)
                result.Put(i, CodePageToWideVariant(item, codePage));
        }
    } else if (v.DimCount() == 2) {
        for (int i = v.LowBound(1); i <= v.HighBound(1); ++i)
            for (int j = v.LowBound(2); j <= v.HighBound(2); ++j) {
                const Variant item = v.GetElement({i, j});
                if (item.Type() == varString)
                    result.PutElement({i, j}, CodePageToWideVariant(item, codePage));
            }
    }
    return result;
}

}  // namespace

// ---- Texts and tokens ----------------------------------------------------------------------

std::string PadLeft(std::string_view text, int width, char pad) {
    // A width that is not positive, or a text already that wide, returns the text whole; nothing
    // is cut.
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width))
        return std::string(text);
    return std::string(static_cast<std::size_t>(width) - text.size(), pad) + std::string(text);
}

std::string PadRight(std::string_view text, int width, char pad) {
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width))
        return std::string(text);
    return std::string(text) + std::string(static_cast<std::size_t>(width) - text.size(), pad);
}

std::string ZeroPad(int width, std::int64_t value) {
    // The magnitude as unsigned so that the most negative value has one too.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // width counts digits only, so ZeroPad(3, -5) gives "-005" and ZeroPad(2, 123) stays "123".
    if (width > 0 && digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string GetToken(std::string_view text, std::string_view separator, int index) {
    // Tokens are counted from 1; an index below 1 or beyond the last token gives an empty text.
    // GetToken("12:34:56", ":", 2) gives "34", and two adjacent separators give an empty token.
    if (index < 1)
        return {};
    if (separator.empty())
        return index == 1 ? std::string(text) : std::string();
    std::size_t start = 0;
    for (int field = 1;; ++field) {
        const std::size_t end = text.find(separator, start);
        if (field == index)
            return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return {};
        start = end + separator.size();
    }
}

int CountTokens(std::string_view text, std::string_view separator) {
    // An empty text has no tokens; any other text has one more token than it has separators, so
    // "a,,b" with "," counts 3. Matches never overlap, because each search resumes after the
    // previous separator.
    if (text.empty())
        return 0;
    int count = 1;
    if (separator.empty())
        return count;
    for (std::size_t p = text.find(separator); p != std::string_view::npos;
         p = text.find(separator, p + separator.size()))
        ++count;
    return count;
}

void SplitFirst(std::string& text, std::string_view separator, std::string& head) {
    // head takes the text before the first separator and text keeps what follows. With no match or
    // an empty separator, head takes everything and text becomes empty, so later calls yield empty
    // heads.
    const std::size_t p = separator.empty() ? std::string::npos : text.find(separator);
    if (p == std::string::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    head = text.substr(0, p);
    text.erase(0, p + separator.size());
}

std::string ReplaceText(std::string_view text, std::string_view oldText,
                        std::string_view newText, bool trim) {
    std::string result(text);
    if (!oldText.empty() && !SameText(oldText, newText)) {
        // Looking again from the start after each replacement would never end when the new text
        // contains the old one; then each original occurrence is replaced once.
        const bool rescan = newText.find(oldText) == std::string_view::npos;
        std::size_t from = 0;
        for (std::size_t p = result.find(oldText); p != std::string::npos; p = result.find(oldText, from)) {
            result.replace(p, oldText.size(), newText);
            // Text before p held no occurrence, so a new one can start no earlier than this.
            from = rescan ? (p + 1 >= oldText.size() ? p + 1 - oldText.size() : 0) : p + newText.size();
        }
    }
    return trim ? Trim(result) : result;
}

bool IsLocalAddress(std::string_view text) {
    return text == "127.0.0.1";
}

// ---- Variants ------------------------------------------------------------------------------

Variant IIF(bool condition, const Variant& whenTrue, const Variant& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

bool VarIsBlank(const Variant& v) {
    return v.IsBlank();
}

// ---- Dates and times -----------------------------------------------------------------------

std::string FormatDateStyle(int style, std::string_view separator, TDateTime date) {
    // A zero date, or a style outside 1 to 5, gives an empty text.
    if (date == 0)
        return {};
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    // Only the separator's first character is used.
    const std::string sep = separator.empty() ? std::string() : std::string(1, separator[0]);
    const std::string mm = ZeroPad(2, m);
    const std::string dd = ZeroPad(2, d);
    switch (style) {
    case 1: return ZeroPad(4, y) + sep + mm + sep + dd;
    case 2: return mm + sep + dd + sep + ZeroPad(4, y);
    case 3: return dd + sep + mm + sep + ZeroPad(4, y);
    // Styles 4 and 5 write the year less 1911, padded to 2 or 3 digits: 2024-03-01 in style 4 with
    // "/" gives "113/03/01".
    case 4: return ZeroPad(2, y - 1911) + sep + mm + sep + dd;
    case 5: return ZeroPad(3, y - 1911) + sep + mm + sep + dd;
    default: return {};
    }
}

std::string FormatDateTimeStyle(int style, std::string_view separator, TDateTime dateTime) {
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(dateTime, h, n, s, z);
    return FormatDateStyle(style, separator, dateTime) + " " + ZeroPad(2, h) + ":" + ZeroPad(2, n) +
           ":" + ZeroPad(2, s) + ":" + ZeroPad(3, z);
}

TDateTime ParseDateStyle(std::string_view text, int style, std::string_view separator) {
    std::string rest = Trim(text);
    if (rest.empty())
        return 0;
    int f[3] = {0, 0, 0};
    for (int& field : f) {
        std::string head;
        SplitFirst(rest, separator, head);
        // A field that is missing or not numeric reads as -1 and rejects the date.
        field = FieldToInt(head, -1);
    }
    if (f[0] <= 0 || f[1] <= 0 || f[2] <= 0)
        return 0;
    int year = 0, month = 0, day = 0;
    switch (style) {
    case 1: year = f[0]; month = f[1]; day = f[2]; break;
    case 2: year = f[2]; month = f[0]; day = f[1]; break;
    case 3: year = f[2]; month = f[1]; day = f[0]; break;
    case 4:
    case 5: year = f[0] + 1911; month = f[1]; day = f[2]; break;
    default: return 0;
    }
    // The date is encoded as the first of the month plus day - 1, so a day past the month's end
    // carries forward: "2024/02/30" in style 1 gives 2024-03-01.
    TDateTime first = 0;
    if (!TryEncodeDate(year, month, 1, first))
        return 0;
    return first + (day - 1);
}

std::string ConvertDateToYMD(std::string_view text, int style, std::string_view separator) {
    std::string rest = Trim(text);
    // Every rejected input answers the text "0", not an empty text.
    if (rest.empty())
        return "0";
    int f[3] = {0, 0, 0};
    if (!separator.empty()) {
        for (int& field : f) {
            std::string head;
            SplitFirst(rest, separator, head);
            field = FieldToInt(head, 0);
        }
    } else {
        // Without a separator the text is read at fixed places as YYYYMMDD, and the style reorders
        // the fields afterwards.
        f[0] = FieldToInt(SubStr(rest, 1, 4), 0);
        f[1] = FieldToInt(SubStr(rest, 5, 2), 0);
        f[2] = FieldToInt(SubStr(rest, 7, 2), 0);
    }
    if (f[0] <= 0 || f[1] <= 0 || f[2] <= 0)
        return "0";
    // No calendar check is made here: "2024/02/30" in style 1 gives "20240230".
    std::int64_t year = f[0], month = f[1], day = f[2];
    switch (style) {
    case 2: year = f[2]; month = f[0]; day = f[1]; break;
    case 3: year = f[2]; month = f[1]; day = f[0]; break;
    case 4:
    case 5: year = std::int64_t{f[0]} + 1911; break;
    default: break;
    }
    return ZeroPad(4, year) + ZeroPad(2, month) + ZeroPad(2, day);
}

TDateTime DateFromYMD(std::string_view ymd) {
    int y = 0, m = 0, d = 0;
    // Zero in any field, or any non-digit, gives 0; the month and day ranges are left to
    // TryEncodeDate.
    if (ymd.size() != 8 || !DigitsToInt(ymd.substr(0, 4), y) || !DigitsToInt(ymd.substr(4, 2), m) ||
        !DigitsToInt(ymd.substr(6, 2), d) || y == 0 || m == 0 || d == 0)
        return 0;
    TDateTime result = 0;
    return TryEncodeDate(y, m, d, result) ? result : 0;
}

bool IsValidYMD(std::string_view ymd) {
    // An empty text counts as valid.
    if (ymd.empty())
        return true;
    // Only the stored 8-digit form; a longer text must not pass because its head is a date.
    return ymd.size() == 8 && DateFromYMD(ymd) != 0 && ymd >= "17530101" && ymd <= "99991231";
}

TDateTime DateTimeFromStamp(std::string_view text) {
    // A stamp read from a wider text column may come padded with spaces.
    const std::string stamp = TrimRight(text);
    // The stamp is YYYYMMDDhhmmsszzz, 17 digits once trailing blanks are trimmed.
    if (stamp.size() != 17)
        return 0;
    int part[7] = {};
    const std::size_t at[7] = {0, 4, 6, 8, 10, 12, 14};
    const std::size_t len[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int k = 0; k < 7; ++k)
        if (!DigitsToInt(std::string_view(stamp).substr(at[k], len[k]), part[k]))
            return 0;
    TDateTime time = 0;
    if (!TryEncodeTime(part[3], part[4], part[5], part[6], time))
        return 0;
    // When any date field is zero, only the time of day is returned.
    if (part[0] == 0 || part[1] == 0 || part[2] == 0)
        return time;
    TDateTime date = 0;
    if (!TryEncodeDate(part[0], part[1], part[2], date))
        return 0;
    return Combine(date, time);
}

std::string SecondsToText(std::int64_t seconds) {
    // Zero has its own fixed text. Any other value shows at least four hour digits, with a leading
    // minus when negative: -3661 gives "-0001:01:01".
    if (seconds == 0)
        return "0000:00:00";
    const std::uint64_t magnitude = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds)
                                                : static_cast<std::uint64_t>(seconds);
    std::string hours = std::to_string(magnitude / 3600);
    if (hours.size() < 4)
        hours.insert(0, 4 - hours.size(), '0');
    const auto two = [](std::uint64_t v) { return std::string{char('0' + v / 10), char('0' + v % 10)}; };
    return (seconds < 0 ? "-" : "") + hours + ":" + two(magnitude / 60 % 60) + ":" + two(magnitude % 60);
}

Variant AddTimeText(std::string_view first, std::string_view second, int sign) {
    // Any rejected input, a sign other than 1 or -1, or an overflowing result answers this fixed
    // pair instead of raising.
    const Variant initial = Variant::ArrayOf({Variant(0LL), Variant("000:00:00")});
    const std::string a = Trim(first);
    const std::string b = Trim(second);
    if (!IsDurationText(a) || !IsDurationText(b) || (sign != 1 && sign != -1))
        return initial;
    std::int64_t ta = 0, tb = 0, total = 0;
    if (!DurationSeconds(a, ta) || !DurationSeconds(b, tb))
        return initial;
    if (sign < 0 ? __builtin_sub_overflow(ta, tb, &total) : __builtin_add_overflow(ta, tb, &total))
        return initial;
    // A two-item array of seconds and text: "01:00:00" plus "00:30:00" gives 5400 and
    // "0001:30:00".
    return Variant::ArrayOf({Variant(static_cast<long long>(total)), Variant(SecondsToText(total))});
}

// ---- Numbers -------------------------------------------------------------------------------

double RoundValue(int decimals, double value) {
    // The nudge lets a value stored a hair below a half (1.00499999999999) round up; past the
    // magnitudes where it no longer moves the double, the 15-digit decimal text does the work.
    double x = Normalise(value);
    x += x > 0 ? 0.000000000001 : -0.000000000001;
    return RoundHalfAway(x, decimals);
}

int CompareValue(double a, double b) {
    const double x = Normalise(a);
    const double y = Normalise(b);
    // After normalising, values less than 1e-10 apart compare equal.
    if (std::fabs(x - y) < 0.0000000001)
        return 0;
    return x > y ? 1 : -1;
}

// ---- Code pages ----------------------------------------------------------------------------

std::string WideToCodePage(std::u16string_view text, int codePage) {
    std::string out;
    try {
        out = WideToMultiByte(text, codePage);
    } catch (const std::exception&) {
        out.clear();  // an unusable code page produces nothing, as the system call does
    }
    // When the conversion gives nothing for a non-empty input, code page 0 is tried once more.
    if (out.empty() && !text.empty())
        out = WideToMultiByte(text, 0);
    return out;
}

std::u16string CodePageToWide(std::string_view text, int codePage) {
    std::u16string out;
    try {
        out = MultiByteToWide(text, codePage);
    } catch (const std::exception&) {
        out.clear();
    }
    if (out.empty() && !text.empty())
        out = MultiByteToWide(text, 0);
    return out;
}

// Any exception from the walk is logged under a fixed tag, and the input comes back unchanged, so
// callers never see the conversion fail.
Variant VariantToCodePage(const Variant& v, int codePage) {
    try {
        return ToCodePage(v, codePage);
    } catch (const std::exception& e) {
        LogConversionFailure("LINE[2735] ", e.what());
        return v;
    }
}

Variant VariantFromCodePage(const Variant& v, int codePage) {
    try {
        return FromCodePage(v, codePage);
    } catch (const std::exception& e) {
        LogConversionFailure("LINE[115] ", e.what());
        return v;
    }
}

}  // namespace tv
