/*
 * Implements the numeric and boolean field classes over a Cell read and written through Read and
 * Write. A null flag marks an empty value. Integers, BCD and booleans use the integer slot, while
 * floats and currency use the double slot. Most setters funnel into one typed setter that does the
 * range checks, and empty text or a blank variant clears the field. Text output goes through
 * TNumericField's helpers, which choose between the display format and the edit format.
 */
#include "platform/data/NumericFields.h"

#include <cmath>

#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

using dataimpl::Cell;

namespace {

// Raises through DatabaseError with the text, the kind of value and the field's display name; it
// is noreturn, so callers need no return after it.
[[noreturn]] void InvalidText(const char* kind, std::string_view text, const TField& f) {
    DatabaseError(Format("'%s' is not a valid %s value for field '%s'", {std::string(text), kind, f.DisplayName()}));
}

}  // namespace

const std::string& TNumericField::TextFormat(bool displayText) const {
    // Display text, and edit text when no EditFormat is set, both use DisplayFormat; only editing
    // with an EditFormat set uses EditFormat.
    if (displayText || EditFormat.empty()) return DisplayFormat;
    return EditFormat;
}

void TNumericField::IntegerText(std::int64_t v, std::string& text, bool displayText) const {
    const std::string& fmt = TextFormat(displayText);
    // Without a format the integer is printed exactly; with one it goes through FormatFloat as a
    // double.
    text = fmt.empty() ? IntToStr(v) : FormatFloat(fmt, static_cast<double>(v));
}

void TNumericField::DecimalText(double v, bool money, std::string& text, bool displayText) const {
    const std::string& fmt = TextFormat(displayText);
    if (!fmt.empty()) text = FormatFloat(fmt, v);
    else if (money) text = displayText ? FormatFloat("#,##0.00", v) : FloatToStrF(v, 2);
    else text = FloatToStr(v);
}

// --- integers -----------------------------------------------------------------------------

TIntegerField::TIntegerField(TFieldType type, std::int64_t lo, std::int64_t hi)
    : TNumericField(type, 0), typeMin_(lo), typeMax_(hi) {}

std::int32_t TIntegerField::AsInteger() const {
    Cell c = Read();
    // A null reads as 0; the stored 64-bit value is narrowed to 32 bits.
    return c.null ? 0 : static_cast<std::int32_t>(c.i);
}

// Widens the 32-bit reading, so a null also gives 0 here.
std::int64_t TIntegerField::AsLargeInt() const { return AsInteger(); }
double TIntegerField::AsFloat() const { return AsInteger(); }

std::string TIntegerField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : IntToStr(c.i);
}

void TIntegerField::SetAsInteger(std::int32_t v) {
    // The type's own bounds apply unless MinValue or MaxValue is nonzero; then the tighter of both
    // limits is used. With MinValue 1 and MaxValue 100 the range is 1..100, and 0 fails.
    std::int64_t lo = typeMin_, hi = typeMax_;
    if (MinValue != 0 || MaxValue != 0) {
        lo = std::max<std::int64_t>(lo, MinValue);
        hi = std::min<std::int64_t>(hi, MaxValue);
    }
    if (v < lo || v > hi) RangeError(v, static_cast<double>(lo), static_cast<double>(hi));
    Write(Cell::Int(v));
}

void TIntegerField::SetAsString(std::string_view value) {
    if (value.empty()) return Clear();
    std::int32_t v;
    if (!TryStrToInt(value, v)) InvalidText("integer", value, *this);
    SetAsInteger(v);
}

void TIntegerField::SetAsFloat(double value) {
    // Rounds to the nearest integer under the current rounding mode, ties to even by default, so
    // 2.5 becomes 2. The 32-bit check comes first, then the field's own range check in
    // SetAsInteger.
    double r = std::nearbyint(value);
    if (r < INT32_MIN || r > INT32_MAX) RangeError(value, INT32_MIN, INT32_MAX);
    SetAsInteger(static_cast<std::int32_t>(r));
}

Variant TIntegerField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(static_cast<int>(c.i));
}

void TIntegerField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    // A non-blank variant goes through the same range check as every other integer setter.
    SetAsInteger(v.AsInteger());
}

void TIntegerField::GetText(std::string& text, bool displayText) const {
    Cell c = Read();
    if (c.null) return text.clear();
    IntegerText(c.i, text, displayText);
}

// Reads the same cell, but the variant carries the 16-bit signed type.
Variant TSmallintField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant::FromSmallint(static_cast<std::int16_t>(c.i));
}

// Reads the same cell, but the variant carries the 16-bit unsigned type.
Variant TWordField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant::FromWord(static_cast<std::uint16_t>(c.i));
}

// --- large integers -----------------------------------------------------------------------

std::int64_t TLargeintField::AsLargeInt() const {
    Cell c = Read();
    return c.null ? 0 : c.i;
}

std::int32_t TLargeintField::AsInteger() const {
    std::int64_t v = AsLargeInt();
    // Reading a large value as a 32-bit integer raises RangeError instead of wrapping: 3000000000
    // fails.
    if (v < INT32_MIN || v > INT32_MAX) RangeError(static_cast<double>(v), INT32_MIN, INT32_MAX);
    return static_cast<std::int32_t>(v);
}

std::string TLargeintField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : IntToStr(c.i);
}

// Stored as is, with no MinValue or MaxValue check.
void TLargeintField::SetAsLargeInt(std::int64_t v) { Write(Cell::Int(v)); }

void TLargeintField::SetAsString(std::string_view value) {
    if (value.empty()) return Clear();
    std::int64_t v;
    if (!TryStrToInt64(value, v)) InvalidText("integer", value, *this);
    SetAsLargeInt(v);
}

void TLargeintField::SetAsFloat(double value) {
    double r = std::nearbyint(value);
    // The test is written negated so that NaN, which fails every comparison, is rejected too.
    if (!(r >= -9.2e18 && r <= 9.2e18)) RangeError(value, -9.2e18, 9.2e18);
    SetAsLargeInt(static_cast<std::int64_t>(r));
}

Variant TLargeintField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(static_cast<long long>(c.i));
}

void TLargeintField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    SetAsLargeInt(v.AsInt64());
}

void TLargeintField::GetText(std::string& text, bool displayText) const {
    Cell c = Read();
    if (c.null) return text.clear();
    IntegerText(c.i, text, displayText);
}

// --- floats -------------------------------------------------------------------------------

double TFloatField::AsFloat() const {
    Cell c = Read();
    return c.null ? 0.0 : c.d;
}

std::int32_t TFloatField::AsInteger() const {
    double r = std::nearbyint(AsFloat());
    // Rounds the same way as the setters; a result outside 32 bits raises RangeError with the
    // unrounded value.
    if (r < INT32_MIN || r > INT32_MAX) RangeError(AsFloat(), INT32_MIN, INT32_MAX);
    return static_cast<std::int32_t>(r);
}

std::string TFloatField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : FloatToStr(c.d);
}

void TFloatField::SetAsFloat(double v) {
    // The user range applies only when MinValue or MaxValue is nonzero. NaN passes it because its
    // comparisons are false, and it is caught by the next check along with infinities.
    if ((MinValue != 0 || MaxValue != 0) && (v < MinValue || v > MaxValue)) RangeError(v, MinValue, MaxValue);
    if (std::isnan(v) || std::isinf(v)) InvalidText("floating point", FloatToStr(v), *this);
    Write(Cell::Float(v));
}

void TFloatField::SetAsString(std::string_view value) {
    if (value.empty()) return Clear();
    double v;
    if (!TryStrToFloat(value, v)) InvalidText("floating point", value, *this);
    SetAsFloat(v);
}

Variant TFloatField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(c.d);
}

void TFloatField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    SetAsFloat(v.AsDouble());
}

void TFloatField::GetText(std::string& text, bool displayText) const {
    Cell c = Read();
    if (c.null) {
        text.clear();
        return;
    }
    // When no format is set, IsCurrency selects the two-decimal money form.
    DecimalText(c.d, IsCurrency, text, displayText);
}

Variant TCurrencyField::AsVariant() const {
    Cell c = Read();
    // The cell holds a double; it becomes Currency only in the returned variant.
    return c.null ? Variant::Null() : Variant(Currency::FromDouble(c.d));
}

// --- BCD ----------------------------------------------------------------------------------

Currency TBCDField::AsCurrency() const {
    Cell c = Read();
    // The cell holds the scaled Currency integer directly, so reading involves no double rounding;
    // null reads as zero.
    return Currency{c.null ? 0 : c.i};
}

std::int32_t TBCDField::AsInteger() const {
    double r = std::nearbyint(AsFloat());
    if (r < INT32_MIN || r > INT32_MAX) RangeError(AsFloat(), INT32_MIN, INT32_MAX);
    return static_cast<std::int32_t>(r);
}

// Stores the scaled integer unchanged, with no range check here.
void TBCDField::SetAsCurrency(Currency v) { Write(Cell::Int(v.scaled)); }

std::string TBCDField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : FloatToStr(Currency{c.i}.ToDouble());
}

void TBCDField::SetAsString(std::string_view value) {
    if (value.empty()) return Clear();
    double v;
    if (!TryStrToFloat(value, v)) InvalidText("BCD", value, *this);
    // Text is parsed as a double and then handed to SetAsFloat.
    SetAsFloat(v);
}

Variant TBCDField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(Currency{c.i});
}

void TBCDField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    // A variant takes the Currency path and keeps its scaled value.
    SetAsCurrency(v.AsCurrency());
}

void TBCDField::GetText(std::string& text, bool displayText) const {
    Cell c = Read();
    if (c.null) {
        text.clear();
        return;
    }
    // The scaled integer is turned into a double only for formatting.
    DecimalText(Currency{c.i}.ToDouble(), IsCurrency, text, displayText);
}

// --- boolean ------------------------------------------------------------------------------

void TBooleanField::SetDisplayValues(std::string values) {
    // Splits at the first ';': "Yes;No" gives Yes and No, a later ';' stays in the false text, and
    // without any ';' the false text is empty.
    auto sep = values.find(';');
    if (sep == std::string::npos) {
        trueText_ = values;
        falseText_.clear();
    } else {
        trueText_ = values.substr(0, sep);
        falseText_ = values.substr(sep + 1);
    }
    displayValues_ = std::move(values);
}

bool TBooleanField::AsBoolean() const {
    Cell c = Read();
    // Null reads as false, and any nonzero cell reads as true.
    return !c.null && c.i != 0;
}

void TBooleanField::SetAsBoolean(bool v) { Write(Cell::Int(v ? 1 : 0)); }

std::string TBooleanField::AsString() const {
    Cell c = Read();
    if (c.null) return {};
    // A null gives empty text; otherwise the matching display word.
    return c.i ? trueText_ : falseText_;
}

void TBooleanField::SetAsString(std::string_view value) {
    if (value.empty()) return Clear();
    // As the class library: the typed text may be the start of either display value.
    auto matches = [&](const std::string& word) {
        // A word matches when the typed text is a case-insensitive prefix of it. An empty word
        // never matches, so with no false text only the true text is accepted.
        return !word.empty() && value.size() <= word.size() && SameText(word.substr(0, value.size()), value);
    };
    // False is tried first, so text that starts both words, such as "o" with "On;Off", sets false.
    if (matches(falseText_)) SetAsBoolean(false);
    else if (matches(trueText_)) SetAsBoolean(true);
    else InvalidText("boolean", value, *this);
}

Variant TBooleanField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(c.i != 0);
}

void TBooleanField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    SetAsBoolean(v.AsBoolean());
}

}  // namespace tv
