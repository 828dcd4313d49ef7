/*
 * Implements the %-directive Format language and the FormatFloat picture language on top of the
 * Decimal digits; every float path converts with ToDecimal, rounds the digit string, then builds
 * text from integer and fraction digits. Format runs a Formatter that copies literal text and, at
 * each %, reads index, justification, width and precision, converts the next argument by its type
 * letter and pads it with spaces; a wrong argument type, too few arguments or an unknown type
 * throws EConvertError. FormatFloat splits the picture into positive, negative and zero sections,
 * picks one by the value, measures it with Analyse, rounds with RoundFor and lays the digits into
 * it with Render.
 */
#include "platform/text/Format.h"

#include "platform/base/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/DecimalText_p.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tv {

using detail::Decimal;

namespace {

constexpr int kGeneralPrecision = 15;

// --- float texts -------------------------------------------------------------------------------

std::string WithSign(const Decimal& d, std::string text)
{
    // A value that rounded to zero carries no sign.
    return d.negative && !d.IsZero() ? "-" + text : text;
}

// Example: 1234.5 with 0 decimals and grouping has digits "12345" and exponent 4, rounds at the
// fifth digit to "1235" and prints "1,235". -0.001 with 2 decimals rounds to zero and prints
// "0.00" without a sign.
std::string FixedText(double value, int decimals, bool thousands)
{
    if (std::string special = detail::NonFiniteText(value); !special.empty()) return special;
    Decimal d = detail::ToDecimal(value);
    detail::RoundToDecimals(d, decimals);
    std::string text = detail::IntegerDigits(d);
    if (thousands) text = detail::GroupThousands(text);
    if (decimals > 0) text += "." + detail::FractionDigits(d, decimals);
    return WithSign(d, std::move(text));
}

std::string ExponentDigits(int exponent, int minDigits, bool plus)
{
    std::string text = std::to_string(std::abs(exponent));
    // The sign goes outside the zero padding: (-5, 3, true) gives "-005", and (7, 0, false) gives
    // "7".
    if (static_cast<int>(text.size()) < minDigits) text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    if (exponent < 0) return "-" + text;
    return plus ? "+" + text : text;
}

// d.ddd...E+xxx with `precision` significant digits, as the %e directive writes it.
std::string ExponentText(double value, int precision)
{
    if (std::string special = detail::NonFiniteText(value); !special.empty()) return special;
    Decimal d = detail::ToDecimal(value);
    detail::RoundToDigits(d, precision);
    std::string digits = d.digits;
    // The digits are padded to `precision` so trailing zeros show: 1234.5 with precision 3 gives
    // "123" with exponent 4, then "1.23E+003". Zero has no digits, so every position is '0' and
    // the exponent is forced to 0.
    if (digits.size() < static_cast<std::size_t>(precision)) digits.append(static_cast<std::size_t>(precision) - digits.size(), '0');
    std::string text(1, digits[0]);
    if (precision > 1) text += "." + digits.substr(1);
    text += "E" + ExponentDigits(d.IsZero() ? 0 : d.exponent - 1, 3, true);
    return WithSign(d, std::move(text));
}

// Fixed notation while the integer digits fit the precision and the value is at least 0.0001,
// else d.dddE[-]x, trailing zeros dropped in both.
std::string GeneralText(double value, int precision)
{
    if (std::string special = detail::NonFiniteText(value); !special.empty()) return special;
    Decimal d = detail::ToDecimal(value);
    detail::RoundToDigits(d, precision);
    if (d.IsZero()) return "0";
    std::string text;
    // In the 0.ddd form, 0.0001 is digits "1" with exponent -3 and stays fixed, while 0.00001 has
    // exponent -4 and becomes "1E-5". With precision 15, 1e15 has exponent 16 and becomes "1E15".
    if (d.exponent > precision || d.exponent < -3) {
        text = d.digits.substr(0, 1);
        if (d.digits.size() > 1) text += "." + d.digits.substr(1);
        text += "E" + ExponentDigits(d.exponent - 1, 0, false);
    } else {
        text = detail::IntegerDigits(d);
        // Only digits past the integer part are written, so there are no trailing zeros: 123.45
        // has digits "12345" and exponent 3, which gives 2 decimals.
        const int decimals = static_cast<int>(d.digits.size()) - d.exponent;
        if (decimals > 0) text += "." + detail::FractionDigits(d, decimals);
    }
    return WithSign(d, std::move(text));
}

// --- Format directives ---------------------------------------------------------------------------

[[noreturn]] void Invalid(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// A negative value in the 32-bit range shows as its 32-bit pattern, as an Integer argument would.
std::uint64_t UnsignedBits(std::int64_t v)
{
    auto bits = static_cast<std::uint64_t>(v);
    // For example, -1 becomes 0xFFFFFFFF and prints "FFFFFFFF" under %x. Values below the 32-bit
    // minimum keep their full 64-bit pattern.
    if (v < 0 && v >= std::numeric_limits<std::int32_t>::min()) bits &= 0xFFFFFFFFu;
    return bits;
}

std::string UnsignedText(std::uint64_t v, int base)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v, base);
    std::string text(buf, res.ptr);
    for (char& c : text) {
        // std::to_chars writes lowercase hex, and shifting 'a'..'f' down by 32 turns them into
        // uppercase.
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
    }
    return text;
}

void PadDigits(std::string& digits, int minDigits)
{
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
}

// Cuts a byte string to at most `limit` bytes without splitting a double-byte character.
std::string_view CutText(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    std::size_t end = 0;
    while (end < limit) {
        // A lead byte in the last position counts as one byte. Example: with limit 3, "ab"
        // followed by a double-byte character keeps only "ab", because the pair would end at byte
        // 4.
        const std::size_t step = IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + step > limit) break;
        end += step;
    }
    return text.substr(0, end);
}

class Formatter {
public:
    // Only references are kept, so the format text and the argument vector must outlive Run.
    Formatter(std::string_view format, const std::vector<FormatArg>& args) : format_(format), args_(args) {}

    std::string Run()
    {
        std::string out;
        out.reserve(format_.size() + 16 * args_.size());
        std::size_t i = 0;
        while (i < format_.size()) {
            const std::size_t percent = format_.find('%', i);
            if (percent == std::string_view::npos) {
                out.append(format_.substr(i));
                break;
            }
            out.append(format_.substr(i, percent - i));
            i = percent + 1;
            // "%%" writes a single percent sign and consumes no argument.
            if (i < format_.size() && format_[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Directive returns the position just after the type letter, so scanning resumes on
            // literal text.
            i = Directive(i, out);
        }
        return out;
    }

private:
    const FormatArg::Value& NextArg()
    {
        // An index specifier can move next_ backwards or forwards, so an argument can be reused or
        // skipped; reading past the last one throws.
        if (next_ >= args_.size()) Invalid(format_);
        return args_[next_++].value();
    }

    std::int64_t IntArg()
    {
        const auto* v = std::get_if<std::int64_t>(&NextArg());
        if (!v) Invalid(format_);
        return *v;
    }

    // A number or "*" (taken from the arguments); -1 when neither is there.
    int Number(std::size_t& i)
    {
        if (i < format_.size() && format_[i] == '*') {
            ++i;
            const std::int64_t v = IntArg();
            // "*" takes one integer argument and clamps it to 0..2^20, so a negative width acts as
            // 0 and a huge one cannot blow up the padding.
            return static_cast<int>(std::clamp<std::int64_t>(v, 0, 1 << 20));
        }
        if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') return -1;
        int v = 0;
        while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
            // The same 2^20 cap keeps a long digit run from overflowing int.
            v = std::min(v * 10 + (format_[i] - '0'), 1 << 20);
            ++i;
        }
        return v;
    }

    std::size_t Directive(std::size_t i, std::string& out)
    {
        bool left = false;
        int width = -1;
        // The grammar is %[index:][-][width][.precision]type. A leading number followed by ':'
        // sets the next argument position, so "%1:s %0:s" prints argument 1 and then argument 0;
        // width is then read again below. A leading number without ':' is already the width, so
        // the second read is skipped.
        if (i < format_.size() && format_[i] != '-') {
            const int n = Number(i);
            if (n >= 0 && i < format_.size() && format_[i] == ':') {
                next_ = static_cast<std::size_t>(n);
                ++i;
            } else {
                width = n;
            }
        }
        if (width < 0) {
            if (i < format_.size() && format_[i] == '-') {
                left = true;
                ++i;
            }
            width = Number(i);
        }
        int precision = -1;
        if (i < format_.size() && format_[i] == '.') {
            ++i;
            precision = Number(i);
            // A '.' with no digits after it means precision 0.
            if (precision < 0) precision = 0;
        }
        // A '%' at the very end of the format has no type letter and throws.
        if (i >= format_.size()) Invalid(format_);
        std::string text = Convert(format_[i], precision);
        // Padding only adds spaces; text wider than `width` is never cut.
        if (width > static_cast<int>(text.size())) {
            const std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
        return i + 1;
    }

    std::string Convert(char type, int precision)
    {
        // Setting bit 0x20 maps 'D' to 'd' and so on. Any letter not handled here reaches default
        // and throws.
        switch (type | 0x20) {  // either letter case
        case 'd': {
            const std::int64_t v = IntArg();
            // The magnitude comes from unsigned negation, so INT64_MIN does not overflow.
            // Precision pads zeros inside the sign: "%.4d" with -7 gives "-0007".
            std::string digits = UnsignedText(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v), 10);
            PadDigits(digits, precision);
            return v < 0 ? "-" + digits : digits;
        }
        case 'u': {
            std::string digits = UnsignedText(UnsignedBits(IntArg()), 10);
            PadDigits(digits, precision);
            return digits;
        }
        case 'x': {
            std::string digits = UnsignedText(UnsignedBits(IntArg()), 16);
            PadDigits(digits, precision);
            return digits;
        }
        case 'p': {
            std::string digits = UnsignedText(UnsignedBits(IntArg()), 16);
            // %p ignores precision and always shows at least 8 hex digits.
            PadDigits(digits, 8);
            return digits;
        }
        // A missing precision, or one above 18, falls back to 15 significant digits; precision 0
        // is raised to 1.
        case 'e': return ExponentText(FloatArg(), precision < 0 || precision > 18 ? kGeneralPrecision : std::max(precision, 1));
        case 'f': return FixedText(FloatArg(), Decimals(precision), false);
        case 'g': return GeneralText(FloatArg(), precision < 0 || precision > 18 ? kGeneralPrecision : std::max(precision, 1));
        case 'n':
        case 'm': return FixedText(FloatArg(), Decimals(precision), true);
        case 's': {
            const FormatArg::Value& v = NextArg();
            std::string text;
            if (const auto* s = std::get_if<std::string>(&v)) text = *s;
            else if (const auto* w = std::get_if<std::u16string>(&v)) text = WideToMultiByte(*w);
            else Invalid(format_);
            // For %s the precision is the largest byte count to keep.
            if (precision >= 0) text = std::string(CutText(text, static_cast<std::size_t>(precision)));
            return text;
        }
        default: Invalid(format_);
        }
    }

    double FloatArg()
    {
        const auto* v = std::get_if<double>(&NextArg());
        if (!v) Invalid(format_);
        return *v;
    }

    // The fixed-point directives default to 2 decimals and allow at most 18.
    static int Decimals(int precision) { return precision < 0 ? 2 : std::min(precision, 18); }

    std::string_view format_;
    const std::vector<FormatArg>& args_;
    std::size_t next_ = 0;
};

// --- FormatFloat pictures ------------------------------------------------------------------------

struct Picture {
    std::string_view text;
    int intPlaces = 0;       // '0' and '#' before the decimal point
    int minIntDigits = 0;    // from the first '0' before the point
    int fracPlaces = 0;      // '0' and '#' after the point
    int minFracDigits = 0;   // up to the last '0' after the point
    // `point` means a '.' was seen. `thousands` means a ',' appears anywhere in the section, even
    // after the point. `scientific` means an E+ or E- marker was found.
    bool point = false;
    bool thousands = false;
    bool scientific = false;
};

std::size_t CharLength(std::string_view s, std::size_t i)
{
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

bool IsExponentAt(std::string_view s, std::size_t i)
{
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Splits the format into its sections, honouring quotes.
std::vector<std::string_view> Sections(std::string_view format)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0, i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = format.find(c, i + 1);
            i = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        // At most two ';' split the format, giving at most three sections; any later ';' stays
        // inside the third section.
        if (c == ';' && sections.size() < 2) {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
        i += CharLength(format, i);
    }
    sections.push_back(format.substr(start));
    return sections;
}

Picture Analyse(std::string_view section)
{
    Picture p;
    p.text = section;
    bool firstZeroSeen = false;
    std::size_t i = 0;
    while (i < section.size()) {
        const char c = section[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = section.find(c, i + 1);
            i = end == std::string_view::npos ? section.size() : end + 1;
            continue;
        }
        if (p.scientific) {
            // Placeholders after the exponent marker belong to the exponent, so they are not
            // counted as digit places.
            i += CharLength(section, i);
            continue;
        }
        if (c == '0' || c == '#') {
            if (p.point) {
                ++p.fracPlaces;
                // Example: "0.0#0#" gives 4 fraction places with a minimum of 3 digits.
                if (c == '0') p.minFracDigits = p.fracPlaces;
            } else {
                ++p.intPlaces;
                if (c == '0' && !firstZeroSeen) {
                    firstZeroSeen = true;
                    p.minIntDigits = 1;
                } else if (firstZeroSeen) {
                    ++p.minIntDigits;
                }
            }
        } else if (c == '.') {
            p.point = true;
        } else if (c == ',') {
            p.thousands = true;
        } else if (IsExponentAt(section, i)) {
            p.scientific = true;
        }
        i += CharLength(section, i);
    }
    return p;
}

// Rounds the value the way the picture shows it; the exponent is only set for scientific pictures.
Decimal RoundFor(const Picture& p, double value, int& exponent)
{
    Decimal d = detail::ToDecimal(value);
    exponent = 0;
    if (p.scientific) {
        // Example: "0.00E+00" with 1234.5 has 1 integer and 2 fraction places. It rounds to 3
        // digits, "123" with exponent 4, so the shown exponent is 3 and the digits are shifted to
        // read 1.23.
        detail::RoundToDigits(d, std::max(p.intPlaces + p.fracPlaces, 1));
        if (!d.IsZero()) {
            exponent = d.exponent - p.intPlaces;
            d.exponent = p.intPlaces;
        }
    } else {
        detail::RoundToDecimals(d, p.fracPlaces);
    }
    return d;
}

std::string Render(const Picture& p, const Decimal& d, int exponent)
{
    // A value under one has no integer digits, so '#' places show nothing and only '0' places
    // (minIntDigits) add zeros.
    std::string intDigits = d.IsZero() || d.exponent <= 0 ? std::string() : detail::IntegerDigits(d);
    if (static_cast<int>(intDigits.size()) < p.minIntDigits)
        intDigits.insert(0, static_cast<std::size_t>(p.minIntDigits - static_cast<int>(intDigits.size())), '0');
    std::string fracDigits = detail::FractionDigits(d, p.fracPlaces);
    while (static_cast<int>(fracDigits.size()) > p.minFracDigits && fracDigits.back() == '0') fracDigits.pop_back();

    const int n = static_cast<int>(intDigits.size());
    int nextInt = 0;        // next integer digit to place
    int intPlaceSeen = 0;
    int fracPlaceSeen = 0;
    bool pointSeen = false;
    std::string out;
    auto putIntDigit = [&](int count) {
        for (int k = 0; k < count && nextInt < n; ++k, ++nextInt) {
            out += intDigits[static_cast<std::size_t>(nextInt)];
            const int left = n - 1 - nextInt;
            if (p.thousands && left > 0 && left % 3 == 0) out += ',';
        }
    };
    const std::string_view s = p.text;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = s.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            out.append(s.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        const std::size_t len = CharLength(s, i);
        if ((c == '0' || c == '#') && !pointSeen) {
            ++intPlaceSeen;
            // The first placeholder takes every digit the picture has no place for; places the
            // value has no digit for stay empty.
            const int lead = n - p.intPlaces;
            // Trace for "###0" with 5: n is 1 and places remaining are 3, 2, 1, 0, so only the
            // last place gets '5'. For "#0" with 123456, lead is 4, so the first place writes 5
            // digits and the second writes the last one.
            if (intPlaceSeen == 1 && lead > 0) putIntDigit(lead + 1);
            else if (p.intPlaces - intPlaceSeen < n) putIntDigit(1);
        } else if ((c == '0' || c == '#') && pointSeen) {
            if (fracPlaceSeen < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<std::size_t>(fracPlaceSeen)];
            ++fracPlaceSeen;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
            // When integer placeholders came first, every digit is already out and this writes
            // nothing. The point itself is left out when no fraction digits remain, so "0.##" with
            // 3 shows "3".
            putIntDigit(n);  // digits of a picture without integer places
            if (!fracDigits.empty()) out += '.';
        } else if (c == ',') {
            // Only switches grouping on.
        } else if (IsExponentAt(s, i)) {
            putIntDigit(n);
            out += c;
            std::size_t j = i + 2;
            int zeros = 0;
            while (j < s.size() && s[j] == '0' && zeros < 4) ++j, ++zeros;
            out += ExponentDigits(exponent, zeros, s[i + 1] == '+');
            i = j;
            // Everything after the exponent is literal.
            while (i < s.size()) {
                const char t = s[i];
                if (t == '\'' || t == '"') {
                    const std::size_t end = s.find(t, i + 1);
                    const std::size_t stop = end == std::string_view::npos ? s.size() : end;
                    out.append(s.substr(i + 1, stop - i - 1));
                    i = end == std::string_view::npos ? s.size() : end + 1;
                } else {
                    out += t;
                    ++i;
                }
            }
            break;
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;  // a section without placeholders ("'none'") shows its text alone
}

}  // namespace

std::string Format(std::string_view format, const std::vector<FormatArg>& args)
{
    return Formatter(format, args).Run();
}

std::string FormatFloat(std::string_view format, double value)
{
    if (std::string special = detail::NonFiniteText(value); !special.empty()) return special;
    if (format.empty()) return FloatToStr(value);
    const std::vector<std::string_view> sections = Sections(format);
    auto present = [&](std::size_t k) { return k < sections.size() && !sections[k].empty(); };

    std::size_t chosen = 0;
    // -0.0 is not below zero but equals zero, so it can take the zero section.
    if (value < 0 && present(1)) chosen = 1;
    else if (value == 0 && present(2)) chosen = 2;

    Picture picture = Analyse(sections[chosen]);
    int exponent = 0;
    Decimal d = RoundFor(picture, value, exponent);
    // Example: -0.004 with "0.00;(0.00)" has no zero section, so it falls back to section 0, is
    // re-rounded as 0.0, and shows "0.00" with no sign.
    if (d.IsZero() && value != 0) {
        // A value that rounds to nothing is shown as zero.
        if (present(2)) chosen = 2;
        else if (chosen == 1) chosen = 0;
        picture = Analyse(sections[chosen]);
        d = RoundFor(picture, 0.0, exponent);
    }
    // Fixed pictures hand values of 1e18 and above to FloatToStr.
    if (!picture.scientific && d.exponent > 18) return FloatToStr(value);
    std::string text = Render(picture, d, exponent);
    // The negative section writes its own sign; the positive one used for a negative value does not.
    if (chosen == 0 && d.negative && !d.IsZero()) text.insert(0, "-");
    return text;
}

std::string FloatToStr(double value) { return GeneralText(value, kGeneralPrecision); }

std::string FloatToStrShortest(double value)
{
    char buf[32];
    // Without a format, std::to_chars writes the shortest text that reads back as the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string FloatToStrF(double value, int decimals) { return FixedText(value, std::clamp(decimals, 0, 18), false); }

double RoundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = detail::ToDecimal(value);
    // Rounding to 15 significant digits first removes binary noise. 1.005, held as
    // 1.00499999999999989..., becomes digits "1005", so 2 decimals give 1.01 here, not 1.00 as in
    // FixedText.
    detail::RoundToDigits(d, 15);
    detail::RoundToDecimals(d, decimals);
    std::string text = detail::IntegerDigits(d);
    if (decimals > 0) text += "." + detail::FractionDigits(d, decimals);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    // A result that rounds to zero comes back as +0.
    return d.negative && !d.IsZero() ? -out : out;
}

}  // namespace tv
