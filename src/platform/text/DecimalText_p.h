#pragma once
// The decimal form of a double that the float formatters work on: the double's exact value
// rounded to 18 significant digits, then rounded again, half away from zero, on that text.
// Rounding the 18-digit text (and not the binary value) is what makes 2.5 round to 3 and
// 1.005, stored as 1.00499999999999989..., round to 1.00.

#include <string>

namespace tv::detail {

struct Decimal {
    bool negative = false;
    std::string digits;  // significant digits without leading or trailing zeros; empty for zero
    int exponent = 0;    // value = 0.<digits> * 10^exponent

    bool IsZero() const { return digits.empty(); }
};

// Finite values only.
Decimal ToDecimal(double value);
// Keeps `count` significant digits (none when count <= 0, or a carried "1").
void RoundToDigits(Decimal& d, int count);
void RoundToDecimals(Decimal& d, int decimals);

// Integer digits ("0" below one) and exactly `decimals` fraction digits of a rounded decimal.
std::string IntegerDigits(const Decimal& d);
std::string FractionDigits(const Decimal& d, int decimals);
// Inserts "," every three digits of a run of integer digits.
std::string GroupThousands(const std::string& integerDigits);

// "NAN", "INF", "-INF" for values that have no decimal form, empty otherwise.
std::string NonFiniteText(double value);

}  // namespace tv::detail
