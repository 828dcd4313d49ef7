/*
 * Converts between the float cell a date, time or date-time field stores and the date-time, float,
 * text and variant views of it. Every setter funnels into SetAsDateTime, which trims the value to
 * the field's type before writing it. Every getter reads the cell once and treats null on its own
 * before formatting.
 */
#include "platform/data/DateTimeFields.h"

#include <cmath>

#include "platform/text/Format.h"

namespace tv {

using dataimpl::Cell;

TDateTime TDateTimeField::AsDateTime() const {
    Cell c = Read();
    // A null cell reads as 0.0, the same value as day zero, so callers who need to tell them apart
    // check IsNull first.
    return c.null ? 0.0 : c.d;
}

void TDateTimeField::SetAsDateTime(TDateTime v) {
    if (std::isnan(v) || std::isinf(v)) DatabaseError(Format("Invalid date value for field '%s'", {DisplayName()}));
    // Example: 45000.75 becomes 45000 in a date field and 0.75 in a time field; -1.25 in a time
    // field gives fabs(-1.25 - -1) = 0.25.
    if (DataType() == ftDate) v = std::trunc(v);
    else if (DataType() == ftTime) v = std::fabs(v - std::trunc(v));
    Write(Cell::Float(v));
}

std::string TDateTimeField::DefaultText(TDateTime v) const {
    switch (DataType()) {
        case ftDate: return DateToStr(v);
        case ftTime: return FormatDateTime("hh:nn:ss", v);
        default: return DateTimeToStr(v);
    }
}

std::string TDateTimeField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : DefaultText(c.d);
}

void TDateTimeField::SetAsString(std::string_view value) {
    // Empty text clears the field to null instead of being parsed.
    if (value.empty()) return Clear();
    TDateTime d;
    if (!TryStrToDateTime(value, d))
        throw EConvertError(Format("'%s' is not a valid date and time", {std::string(value)}));
    SetAsDateTime(d);
}

Variant TDateTimeField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant::FromDate(c.d);
}

void TDateTimeField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    SetAsDateTime(v.AsDate());
}

void TDateTimeField::GetText(std::string& text, bool displayText) const {
    Cell c = Read();
    if (c.null) {
        text.clear();
        return;
    }
    // DisplayFormat applies only to display text; the edit text always uses the default formats.
    text = (displayText && !DisplayFormat.empty()) ? FormatDateTime(DisplayFormat, c.d) : DefaultText(c.d);
}

}  // namespace tv
