/*
 * Gives the text fields their conversions, all reading and writing through TField's Read and Write
 * cells, where a null cell reads as empty text. TStringField keeps its bytes as given, cut to
 * Size; it reaches numbers, booleans and dates by parsing that text and writes them back as
 * formatted text. TWideStringField stores UTF-16 code units as raw bytes in the byte slot and
 * converts through the system code page for its byte-string face.
 */
#include "platform/data/StringFields.h"

#include <cstring>

#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

using dataimpl::Cell;

std::string TStringField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : std::string(c.s);
}

void TStringField::SetAsString(std::string_view value) {
    // Size 0 means no limit. With Size 20, a 25-byte text keeps its first 20 bytes.
    if (Size() > 0 && value.size() > static_cast<std::size_t>(Size())) value = value.substr(0, Size());
    // An empty text is a value, not null: the system writes "" into text fields on purpose.
    Write(Cell::Text(value));
}

std::int32_t TStringField::AsInteger() const { return StrToInt(AsString()); }

void TStringField::SetAsInteger(std::int32_t v) { SetAsString(IntToStr(v)); }

std::int64_t TStringField::AsLargeInt() const {
    std::int64_t v;
    std::string s = AsString();
    // A null field reads as empty text, so it throws EConvertError here too.
    if (!TryStrToInt64(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {s}));
    return v;
}

double TStringField::AsFloat() const { return StrToFloat(AsString()); }

void TStringField::SetAsFloat(double v) { SetAsString(FloatToStr(v)); }

bool TStringField::AsBoolean() const {
    std::string s = AsString();
    // Only the first character decides: "Yes" and "true" read as true, while null, empty or any
    // other text reads as false.
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

// "T" and "F" are what AsBoolean reads back.
void TStringField::SetAsBoolean(bool v) { SetAsString(v ? "T" : "F"); }

TDateTime TStringField::AsDateTime() const {
    TDateTime d;
    std::string s = AsString();
    if (!TryStrToDateTime(s, d)) throw EConvertError(Format("'%s' is not a valid date and time", {s}));
    return d;
}

void TStringField::SetAsDateTime(TDateTime v) { SetAsString(DateTimeToStr(v)); }

Variant TStringField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(std::string(c.s));
}

void TStringField::SetAsVariant(const Variant& v) {
    // A blank variant makes the field null rather than writing empty text.
    if (v.IsBlank()) return Clear();
    SetAsString(v.AsString());
}

std::u16string TWideStringField::AsWideString() const {
    Cell c = Read();
    // The byte count is halved and an odd trailing byte is dropped; memcpy is used because record
    // bytes need not be aligned.
    std::u16string out(c.s.size() / 2, u'\0');
    if (!out.empty()) std::memcpy(out.data(), c.s.data(), out.size() * 2);
    return out;
}

void TWideStringField::SetAsWideString(std::u16string_view value) {
    // Size counts UTF-16 code units here, so Size 10 keeps 10 units, which is 20 bytes.
    if (Size() > 0 && value.size() > static_cast<std::size_t>(Size())) value = value.substr(0, Size());
    Write(Cell::Text(std::string_view(reinterpret_cast<const char*>(value.data()), value.size() * 2)));
}

std::string TWideStringField::AsString() const { return WideToMultiByte(AsWideString()); }

void TWideStringField::SetAsString(std::string_view value) { SetAsWideString(MultiByteToWide(value)); }

Variant TWideStringField::AsVariant() const {
    if (IsNull()) return Variant::Null();
    return Variant(AsWideString());
}

void TWideStringField::SetAsVariant(const Variant& v) {
    if (v.IsBlank()) return Clear();
    SetAsWideString(v.AsWide());
}

}  // namespace tv
