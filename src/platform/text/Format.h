#pragma once
// The class library's formatting: Format (printf-style) and FormatFloat (picture sections).
//
//   Format("%s-%.4d", {"A", 7})          == "A-0007"
//   Format("%3.2f", {2.125})              == "2.13"   (round half away on the 18-digit decimal text;
//   Format("%.2f", {1.005})               == "1.00"    1.005 is stored as 1.00499999999999989...)
//   FormatFloat("#,##0.00;(#,##0.00)", -1234.5) == "(1,234.50)"
//
// Format directives: %[index:][-][width][.precision]type with types d u e f g n m p s x, in
// either letter case, "*" for width/precision from the arguments, "%%" for "%". A directive
// whose argument is missing or of the wrong kind raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument".

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv {

class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(std::u16string v) : value_(std::move(v)) {}
    FormatArg(bool) = delete;  // the class library has no boolean directive
    using Value = std::variant<std::int64_t, double, std::string, std::u16string>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

std::string Format(std::string_view format, const std::vector<FormatArg>& args);
std::string FormatFloat(std::string_view format, double value);
// Default float text: 15 significant digits, general format ("0.1", "1E20", "-2.5").
std::string FloatToStr(double value);
// Shortest text that reads back to the same double.
std::string FloatToStrShortest(double value);
// Fixed decimals, round half away from zero on the decimal text.
std::string FloatToStrF(double value, int decimals);
// The value rounded to `decimals` (0..18) places, half away from zero, on its decimal text of
// 15 significant digits, which is what was typed: 2.675 and 12345678.995 round up although
// their doubles lie just below. Never -0; values that are not finite come back as they are.
double RoundHalfAway(double value, int decimals);

}  // namespace tv
