/*
 * Turns a finite double into a Decimal of up to 18 significant digits and a power-of-ten exponent.
 * It rounds that Decimal either to a count of significant digits or to a count of decimal places,
 * then cuts it into integer digits, fraction digits and comma-grouped integer text. Callers run
 * ToDecimal first, then a rounding function, then the text helpers on the rounded result. Rounding
 * touches only the digit string and the sign stays in `negative`, so halves always round away from
 * zero.
 */
#include "platform/text/DecimalText_p.h"

#include <charconv>
#include <cmath>

namespace tv::detail {

namespace {

void StripTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

Decimal ToDecimal(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    // to_chars rounds the exact binary value correctly: d.ddddddddddddddddde+XX.
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    d.digits.reserve(18);
    d.digits += text[0];
    d.digits.append(text.substr(2, e - 2));
    int exp10 = 0;
    std::string_view expText = text.substr(e + 1);
    // std::from_chars rejects a leading '+', so it is dropped before the exponent is parsed.
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
    // The text is in d.ddd form but Decimal uses 0.ddd, hence the +1: "1.23000000000000000e+02"
    // becomes digits "123" with exponent 3.
    d.exponent = exp10 + 1;
    StripTrailingZeros(d.digits);
    return d;
}

void RoundToDigits(Decimal& d, int count)
{
    if (count >= static_cast<int>(d.digits.size())) return;
    if (count < 0) {
        d.digits.clear();
        return;
    }
    // The dropped digit alone decides the rounding, on the magnitude only: "12345" to 4 digits
    // looks at '5' and gives "1235".
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.resize(static_cast<std::size_t>(count));
    if (up) {
        // Carry through trailing nines; all nines become a single "1" one place higher.
        while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
        // With count 0 the whole value can carry, for example 0.6 rounded to 0 decimals: digits
        // "6", exponent 0, becomes "1" with exponent 1, which is the value 1.
        if (d.digits.empty()) {
            d.digits.assign(1, '1');
            ++d.exponent;
        } else {
            ++d.digits.back();
        }
    }
    StripTrailingZeros(d.digits);
}

void RoundToDecimals(Decimal& d, int decimals) { RoundToDigits(d, d.exponent + decimals); }

std::string IntegerDigits(const Decimal& d)
{
    if (d.IsZero() || d.exponent <= 0) return "0";
    const auto n = static_cast<std::size_t>(d.exponent);
    std::string r = d.digits.substr(0, std::min(n, d.digits.size()));
    if (r.size() < n) r.append(n - r.size(), '0');
    return r;
}

std::string FractionDigits(const Decimal& d, int decimals)
{
    std::string r;
    if (decimals <= 0) return r;
    r.reserve(static_cast<std::size_t>(decimals));
    for (int i = 0; i < decimals; ++i) {
        // Indexes below zero are the leading zeros of a value under one: 0.05 is digits "5",
        // exponent -1, so 2 decimals give "05".
        const int index = d.exponent + i;  // position within digits
        r += (index >= 0 && index < static_cast<int>(d.digits.size())) ? d.digits[static_cast<std::size_t>(index)] : '0';
    }
    return r;
}

std::string GroupThousands(const std::string& integerDigits)
{
    std::string r;
    r.reserve(integerDigits.size() + integerDigits.size() / 3);
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        r += integerDigits[i];
        const std::size_t left = integerDigits.size() - 1 - i;
        // `left` counts the digits still to come, so "1234567" becomes "1,234,567".
        if (left > 0 && left % 3 == 0) r += ',';
    }
    return r;
}

std::string NonFiniteText(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    return {};
}

}  // namespace tv::detail
