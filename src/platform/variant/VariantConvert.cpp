// Variant conversions, following the class library's rules (see Variant.h).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/automation/Dispatch.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/variant/Variant.h"
#include "platform/variant/Variant_p.h"

namespace tv {

namespace detail {

// Rounds in the current floating rounding mode, so under the default 2.5 gives 2 and 3.5 gives 4.
// NaN and results outside int64 give false; 2^63 itself is excluded because no int64 holds it.
bool RoundToInt64(double d, std::int64_t& out) {
    const double r = std::nearbyint(d);  // the default rounding mode is half to even
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    out = static_cast<std::int64_t>(r);
    return true;
}

bool DoubleToCurrency(double d, std::int64_t& scaled) {
    // Whole and fractional parts apart: d * 10000 would round away the low digits of large
    // amounts before the fourth decimal is even looked at.
    if (!std::isfinite(d)) return false;
    const double whole = std::trunc(d);
    // The limit is int64's maximum divided by 10,000, so the multiplication below cannot overflow
    // and only adding the fraction needs a check. For 1.23456 the parts are 1 and round(2345.6) =
    // 2346, giving 12346; for -1.5 they are -1 and -5000, giving -15000.
    if (std::fabs(whole) > 922337203685477.0) return false;
    const auto fraction = static_cast<std::int64_t>(std::round((d - whole) * 10000.0));  // half away from zero
    return !__builtin_add_overflow(static_cast<std::int64_t>(whole) * 10000, fraction, &scaled);
}

// Wide text is brought to byte text through the system code page, so every parser below sees one
// form.
std::string TextBytes(const Variant& v) {
    if (v.Type() == varOleStr) return WideToMultiByte(v.RawWide());
    return v.RawString();
}

}  // namespace detail

namespace {

using A = VariantAccess;

constexpr std::int64_t kCurrencyScale = 10000;

// Bounds are inclusive; a value outside them raises the overflow error naming both the source and
// the target type.
std::int64_t RangeChecked(std::int64_t v, std::int64_t lo, std::int64_t hi, VarType from, VarType to) {
    if (v < lo || v > hi) detail::ThrowOverflow(from, to);
    return v;
}

// Banker's rounding of a scaled currency to whole units.
std::int64_t CurrencyToInt(std::int64_t scaled) {
    // Division truncates toward zero, so the remainder has the amount's sign, and an exact half
    // goes to the even neighbour: 25000 (2.5) gives 2, 35000 (3.5) gives 4 and -35000 gives -4.
    std::int64_t q = scaled / kCurrencyScale;
    const std::int64_t r = scaled % kCurrencyScale;
    const std::int64_t ar = r < 0 ? -r : r;
    if (ar > kCurrencyScale / 2 || (ar == kCurrencyScale / 2 && (q % 2) != 0)) q += r < 0 ? -1 : 1;
    return q;
}

Currency CurrencyOfDouble(double d, VarType from) {
    Currency c;
    if (!detail::DoubleToCurrency(d, c.scaled)) detail::ThrowOverflow(from, varCurrency);
    return c;
}

bool ParseFloatText(const std::string& s, double& d) {
    if (TryStrToFloat(s, d)) return true;
    std::int64_t i = 0;  // "$1F" style integers read by StrToInt
    if (TryStrToInt64(s, i)) {
        d = static_cast<double>(i);
        return true;
    }
    return false;
}

// The target type is passed only to name it in errors. Text is read as an integer first, so large
// integers stay exact past a double's 53 bits; only then is it read as a float and rounded half to
// even.
std::int64_t ToInt64(const Variant& v, VarType target) {
    switch (v.Type()) {
        case varEmpty:
            return 0;
        case varBoolean:
            return A::Bool(v) ? -1 : 0;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
            return A::Int(v);
        case varSingle: case varDouble: case varDate: {
            std::int64_t r = 0;
            if (!detail::RoundToInt64(A::Dbl(v), r)) detail::ThrowOverflow(v.Type(), target);
            return r;
        }
        case varCurrency:
            return CurrencyToInt(A::Int(v));
        case varString: case varOleStr: {
            const std::string s = detail::TextBytes(v);
            std::int64_t r = 0;
            if (TryStrToInt64(s, r)) return r;
            double d = 0;
            if (!TryStrToFloat(s, d)) detail::ThrowCast(v.Type(), target);
            if (!detail::RoundToInt64(d, r)) detail::ThrowOverflow(v.Type(), target);
            return r;
        }
        default:
            detail::ThrowCast(v.Type(), target);
    }
}

// Same cases as ToInt64 but without rounding; text may also be an integer form that only StrToInt
// reads.
double ToDouble(const Variant& v, VarType target) {
    switch (v.Type()) {
        case varEmpty:
            return 0;
        case varBoolean:
            return A::Bool(v) ? -1 : 0;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
            return static_cast<double>(A::Int(v));
        case varSingle: case varDouble: case varDate:
            return A::Dbl(v);
        case varCurrency:
            return static_cast<double>(A::Int(v)) / 10000.0;
        case varString: case varOleStr: {
            double d = 0;
            if (!ParseFloatText(detail::TextBytes(v), d)) detail::ThrowCast(v.Type(), target);
            return d;
        }
        default:
            detail::ThrowCast(v.Type(), target);
    }
}

// Exact decimal text of a currency: the digits FloatToStr gives for up to 15 significant
// digits, without its rounding beyond that.
std::string CurrencyText(std::int64_t scaled) {
    // The magnitude is taken in unsigned arithmetic so the most negative amount still negates. For
    // -12345 the whole part is "1" and the fraction "2345", giving "-1.2345". For 15000 the
    // fraction 5000 loses its trailing zeros, giving "1.5".
    const bool negative = scaled < 0;
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string s = std::to_string(a / kCurrencyScale);
    if (const unsigned frac = static_cast<unsigned>(a % kCurrencyScale); frac != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", frac);
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return negative ? "-" + s : s;
}

// A single carries about 7 significant digits; beyond them its text would show binary noise.
std::string SingleText(double d) {
    if (!std::isfinite(d)) return FloatToStr(d);
    char buf[32];
    // The round trip through seven significant digits drops the float's noise: 0.1f, stored as
    // 0.100000001490116..., prints as "0.1".
    std::snprintf(buf, sizeof buf, "%.7g", d);
    return FloatToStr(std::strtod(buf, nullptr));
}

std::string DateText(double dt) {
    // A whole part of zero is a time alone, a whole day number shows only the date, and a day with
    // a fraction shows the date followed by the time.
    const double day = std::trunc(dt);
    if (day == 0) return FormatDateTime("hh:nn:ss", dt);
    std::string s = FormatDateTime("yyyy/mm/dd", dt);
    if (dt != day) s += " " + FormatDateTime("hh:nn:ss", dt);
    return s;
}

}  // namespace

std::string Variant::AsString() const {
    switch (type_) {
        case varEmpty: return {};
        case varBoolean: return scalar_.b ? "True" : "False";
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
            // Every integer kind, LongWord included, is held widened in the int64 payload, so one
            // formatting serves them all.
            return std::to_string(scalar_.i);
        case varSingle: return SingleText(scalar_.d);
        case varDouble: return FloatToStr(scalar_.d);
        case varCurrency: return CurrencyText(scalar_.i);
        case varDate: return DateText(scalar_.d);
        case varString: return RawString();
        case varOleStr: return WideToMultiByte(RawWide());
        default: detail::ThrowCast(type_, varString);
    }
}

std::u16string Variant::AsWide() const {
    switch (type_) {
        case varOleStr: return RawWide();
        case varString: return MultiByteToWide(RawString());
        case varEmpty: return {};
        // Null here, and arrays, objects and errors below, are refused so that the error names the
        // wide-string target. AsString would report the byte-string one. Other scalars are
        // formatted as byte text and then widened.
        case varNull: detail::ThrowCast(type_, varOleStr);
        default:
            if (IsArray() || IsObject() || type_ == varError) detail::ThrowCast(type_, varOleStr);
            return MultiByteToWide(AsString());
    }
}

std::int32_t Variant::AsInteger() const {
    // The full int64 is read first, so out-of-range values are caught rather than truncated:
    // 2147483648 raises the overflow error.
    return static_cast<std::int32_t>(RangeChecked(ToInt64(*this, varInteger), INT32_MIN, INT32_MAX, type_, varInteger));
}

std::int64_t Variant::AsInt64() const { return ToInt64(*this, varInt64); }

double Variant::AsDouble() const { return ToDouble(*this, varDouble); }

bool Variant::AsBoolean() const {
    switch (type_) {
        case varEmpty: return false;
        case varBoolean: return scalar_.b;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varCurrency:
            // Currency tests its scaled payload, which is zero only when the amount is.
            return scalar_.i != 0;
        case varSingle: case varDouble: case varDate:
            return scalar_.d != 0;
        case varString: case varOleStr: {
            // Text is trimmed and matched without regard to case, so " TRUE " is true. Otherwise
            // it must read as a number, and any non-zero number is true.
            const std::string s = Trim(detail::TextBytes(*this));
            if (SameText(s, "true")) return true;
            if (SameText(s, "false")) return false;
            double d = 0;
            if (!ParseFloatText(s, d)) detail::ThrowCast(type_, varBoolean);
            return d != 0;
        }
        default: detail::ThrowCast(type_, varBoolean);
    }
}

Currency Variant::AsCurrency() const {
    switch (type_) {
        case varCurrency: return Currency{scalar_.i};
        case varSingle: case varDouble: case varDate: return CurrencyOfDouble(scalar_.d, type_);
        case varString: case varOleStr: return CurrencyOfDouble(ToDouble(*this, varCurrency), type_);
        default: {
            // Ordinals, booleans and empty convert as whole units. The limit keeps the
            // multiplication by 10,000 inside int64, so 922337203685478 raises an overflow.
            const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / kCurrencyScale;
            return Currency{RangeChecked(ToInt64(*this, varCurrency), -limit, limit, type_, varCurrency) * kCurrencyScale};
        }
    }
}

double Variant::AsDate() const {
    // Text is read as a date-time first and only then as a plain day number. Other kinds take
    // their numeric value as the day number, with varDate named in errors.
    if (type_ == varString || type_ == varOleStr) {
        const std::string s = detail::TextBytes(*this);
        TDateTime dt = 0;
        if (TryStrToDateTime(s, dt)) return dt;
        double d = 0;
        if (TryStrToFloat(s, d)) return d;
        detail::ThrowCast(type_, varDate);
    }
    return ToDouble(*this, varDate);
}

DispatchPtr Variant::AsDispatch() const {
    // Empty gives a null pointer, the inverse of constructing from an empty DispatchPtr; any other
    // non-object type raises a cast error.
    if (type_ == varEmpty) return nullptr;
    if (type_ != varDispatch && type_ != varUnknown) detail::ThrowCast(type_, varDispatch);
    return std::static_pointer_cast<IDispatch>(heap_);
}

Variant Variant::AsType(VarType type) const {
    // The same type or varVariant gives a copy. Arrays are never converted, and nothing is
    // converted into an array.
    if (type == type_ || type == varVariant) return *this;
    if (IsArray() || (type & varArray) != 0) detail::ThrowCast(type_, type);
    switch (type) {
        case varEmpty: return Variant();
        case varNull: return Null();
        // Each narrower integer kind reads the int64 value and then range-checks it, so 300 to
        // varByte raises an overflow, as does -1 to varWord.
        case varSmallint: return MakeScalar(type, RangeChecked(ToInt64(*this, type), INT16_MIN, INT16_MAX, type_, type), 0);
        case varInteger: return MakeScalar(type, AsInteger(), 0);
        case varShortInt: return MakeScalar(type, RangeChecked(ToInt64(*this, type), INT8_MIN, INT8_MAX, type_, type), 0);
        case varByte: return MakeScalar(type, RangeChecked(ToInt64(*this, type), 0, UINT8_MAX, type_, type), 0);
        case varWord: return MakeScalar(type, RangeChecked(ToInt64(*this, type), 0, UINT16_MAX, type_, type), 0);
        case varLongWord: return MakeScalar(type, RangeChecked(ToInt64(*this, type), 0, UINT32_MAX, type_, type), 0);
        case varInt64: return MakeScalar(type, AsInt64(), 0);
        case varSingle: {
            const double d = ToDouble(*this, type);
            // Infinities pass through, but a finite double beyond the largest float raises an
            // overflow instead of becoming infinite.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) detail::ThrowOverflow(type_, type);
            return MakeScalar(type, 0, d);
        }
        case varDouble: return MakeScalar(type, 0, AsDouble());
        case varDate: return FromDate(AsDate());
        case varCurrency: return Variant(AsCurrency());
        case varBoolean: return Variant(AsBoolean());
        case varString: return Variant(AsString());
        case varOleStr: return Variant(AsWide());
        case varDispatch: return Variant(AsDispatch());
        default: detail::ThrowCast(type_, type);
    }
}

}  // namespace tv
