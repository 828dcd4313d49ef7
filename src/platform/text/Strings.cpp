/*
 * Byte-string helpers behind the header's declarations: trimming, ASCII-only case mapping and
 * comparison, integer and float parsing and printing, and 1-based search, copy, replace, quote and
 * split. A small anonymous-namespace layer of blank tests, case mapping, trimming and the shared
 * integer parser feeds the public functions. The Try forms return false on bad text and leave out
 * unchanged, the StrTo forms throw EConvertError with the untrimmed input quoted, and the Def
 * forms return the caller's default. No function keeps state between calls.
 */
#include "platform/text/Strings.h"

#include "platform/base/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tv {

namespace {

// Every byte up to and including space counts as blank, so tabs, line breaks and other control
// bytes trim too; the unsigned cast keeps bytes above 127 from being blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Only 'a'..'z' and 'A'..'Z' move, by 32; every other byte, including those above 127, passes
// through unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Returns a view into s with no copy, so s must outlive the result; all-blank input gives an empty
// view once b reaches e.
std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Gives 0..15 for a hex digit in either case and -1 for anything else, which ParseInteger treats
// as invalid input.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses an integer that must fit `bits` bits. Hex literals may use the full unsigned range
// and wrap to negative, as the class library reads "$FFFFFFFF" as -1.
bool ParseInteger(std::string_view s, int bits, std::int64_t& out)
{
    // The sign is read before the hex prefix, so "-$10" yields -16 and "$-10" fails on the '-'
    // digit.
    s = TrimView(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // A bare sign or a prefix with no digits after it fails.
    if (s.empty()) return false;

    // For 32 bits signedMax is 2147483647 and unsignedMax 4294967295; 64 bits is special-cased
    // because shifting by the full width is undefined.
    const std::uint64_t signedMax = (std::uint64_t{1} << (bits - 1)) - 1;
    const std::uint64_t unsignedMax = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    std::uint64_t value = 0;
    if (hex) {
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0) return false;
            // Checked before multiplying: for 32 bits "FFFFFFFF" reaches 0x0FFFFFFF after seven
            // digits and still fits, while "100000000" exceeds it after eight and fails at the
            // ninth.
            if (value > (unsignedMax >> 4)) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        // Wrap into the signed range of the target width.
        if (bits == 32) {
            // The value is taken as an int32 and sign-extended, so 0xFFFFFFFF becomes -1 and
            // 0x80000000 becomes -2147483648; for 64 bits the cast below wraps the same way.
            value = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
        }
        std::int64_t v = static_cast<std::int64_t>(value);
        // Negating in unsigned arithmetic keeps the step defined even for the most negative value.
        out = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v;
        return true;
    }
    // A minus sign allows one more: with 32 bits "-2147483648" passes and "2147483648" fails.
    const std::uint64_t limit = negative ? signedMax + 1 : signedMax;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        // With limit 2147483647 and value 214748364, digit 7 gives (2147483640)/10 = 214748364,
        // not exceeded, so 2147483647 is accepted; digit 8 gives 214748363, exceeded, so it fails.
        if (value > (limit - d) / 10) return false;
        value = value * 10 + d;
    }
    // For the negative limit 0 - 2147483648 in unsigned form converts to -2147483648.
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s)
{
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

bool SameText(std::string_view a, std::string_view b)
{
    // The length test is a quick reject; CompareText alone would also report unequal lengths.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// Bytes are compared as unsigned after upper-casing ASCII letters, so '_' sorts after letters and
// bytes above 127 after all ASCII; "abc" against "ABD" gives 'C' - 'D' = -1, and a proper prefix
// sorts first with -1.
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        int cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Same ordering as CompareText without case folding, so "a" sorts after "B".
int CompareStr(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string IntToStr(std::int64_t v) { return std::to_string(v); }

std::string IntToHex(std::int64_t v, int digits)
{
    // A negative value in the 32-bit range is shown as the 32-bit pattern, as callers that pass
    // an Integer expect ("FFFFFFFF" for -1).
    std::uint64_t bits = static_cast<std::uint64_t>(v);
    if (v < 0 && v >= std::numeric_limits<std::int32_t>::min()) bits &= 0xFFFFFFFFu;
    char buf[17];
    // to_chars writes lower-case digits with no padding; 17 bytes hold the 16 digits a 64-bit
    // value can need. A negative value outside the 32-bit range prints all 16 digits.
    auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
    std::string r(buf, res.ptr);
    for (char& c : r) c = AsciiUpper(c);
    // digits pads with leading zeros but never truncates: (255, 4) gives "00FF" and (255, 1) gives
    // "FF".
    if (digits > static_cast<int>(r.size())) r.insert(0, static_cast<std::size_t>(digits) - r.size(), '0');
    return r;
}

bool TryStrToInt(std::string_view s, std::int32_t& out)
{
    std::int64_t v;
    if (!ParseInteger(s, 32, v)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToInt64(std::string_view s, std::int64_t& out) { return ParseInteger(s, 64, out); }

std::int32_t StrToInt(std::string_view s)
{
    std::int32_t v;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t def)
{
    std::int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& out)
{
    s = TrimView(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Validate the whole shape first: from_chars would accept "inf", "nan" and hex forms.
    std::size_t i = 0, intDigits = 0, fracDigits = 0, leadingZeros = 0;
    // Zeros before the first nonzero digit are counted, in the integer part and then after the
    // point, so the out-of-range branch below can estimate the decimal magnitude.
    bool seenNonZero = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (s[i] != '0') seenNonZero = true;
        else if (!seenNonZero) ++leadingZeros;
        ++i, ++intDigits;
    }
    std::size_t fracZeros = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (s[i] != '0') seenNonZero = true;
            else if (!seenNonZero) ++fracZeros;
            ++i, ++fracDigits;
        }
    }
    // A lone "." or a string such as "e5" has no mantissa digits and fails.
    if (intDigits + fracDigits == 0) return false;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        std::size_t expStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Exponent digits stop accumulating at 100000, so an overlong exponent cannot overflow
            // long yet still lands far out of range.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (i == expStart) return false;
        if (expNegative) exponent = -exponent;
    }
    // Any trailing text, such as a comma or a second point, fails the whole string.
    if (i != s.size()) return false;

    double v = 0;
    // s no longer holds the sign, so the magnitude is parsed here and the sign applied at the end.
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is an error.
        long magnitude = intDigits > leadingZeros
            ? static_cast<long>(intDigits - leadingZeros) + exponent
            : -static_cast<long>(fracZeros) + exponent;
        // magnitude approximates the decimal exponent of the leading digit: "1e400" gives 1 + 400
        // and fails, "1e-400" gives 1 - 400 and reads as 0, "0.001e-400" counts two fraction zeros
        // for -2 - 400.
        if (magnitude > 0) return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return false;
    }
    // Negating after parsing keeps the sign on zero, so "-0" and an underflowing "-1e-400" give
    // -0.0.
    out = negative ? -v : v;
    return true;
}

double StrToFloat(std::string_view s)
{
    double v;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view s, double def)
{
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

// An empty sub reports 0, not found; Pos("b", "abc") gives 2.
std::size_t Pos(std::string_view sub, std::string_view s)
{
    if (sub.empty()) return 0;
    std::size_t p = s.find(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

// An index below 1 is raised to 1 without shortening count, so Copy("abcdef", 0, 3) is "abc";
// count is clipped at the end, so Copy("abc", 2, 10) is "bc"; an index past the end gives "".
std::string Copy(std::string_view s, std::int64_t index, std::int64_t count)
{
    if (index < 1) index = 1;
    const auto len = static_cast<std::int64_t>(s.size());
    if (count <= 0 || index > len) return {};
    if (count > len - index + 1) count = len - index + 1;
    return std::string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

// The search resumes after each match, so inserted text is never rescanned: replacing "a" by "aa"
// in "aa" gives "aaaa" and stops. An empty from returns s unchanged.
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    if (from.empty()) return std::string(s);
    std::string r;
    r.reserve(s.size());
    std::size_t start = 0;
    for (std::size_t p; (p = s.find(from, start)) != std::string_view::npos; start = p + from.size()) {
        r.append(s.substr(start, p - start));
        r.append(to);
    }
    r.append(s.substr(start));
    return r;
}

// Each embedded quote is doubled, so it's becomes 'it''s'.
std::string QuotedStr(std::string_view s)
{
    std::string r;
    r.reserve(s.size() + 2);
    r += '\'';
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    r += '\'';
    return r;
}

// Separators at either end give empty fields: ",a," splits into "", "a", "", and an empty string
// gives one empty field.
std::vector<std::string> SplitString(std::string_view s, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t p; (p = s.find(separator, start)) != std::string_view::npos; start = p + 1)
        fields.emplace_back(s.substr(start, p - start));
    fields.emplace_back(s.substr(start));
    return fields;
}

}  // namespace tv
