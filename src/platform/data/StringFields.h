#pragma once
// Text fields. A byte-string field holds at most Size bytes and cuts a longer assignment to
// Size bytes, as the class library does (callers that must not split a two-byte character cut
// the text themselves first). A wide-string field holds UTF-16; its Size counts characters and
// its byte-string face goes through the system code page.

#include "platform/data/Field.h"

namespace tv {

class TStringField : public TField {
public:
    TStringField() : TStringField(ftString, 20) {}
    bool FixedChar() const { return DataType() == ftFixedChar; }

    int DataSize() const override { return Size() + 1; }
    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    void SetAsFloat(double value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool value) override;
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TStringField"; }

protected:
    TStringField(TFieldType type, int size) : TField(type, size) {}
    int DefaultWidth() const override { return Size() > 0 ? Size() : 10; }
};

// A text of fixed width (an SQL CHAR column); the class library's TStringField with FixedChar.
class TFixedCharField : public TStringField {
public:
    TFixedCharField() : TStringField(ftFixedChar, 20) {}
};

class TWideStringField : public TField {
public:
    TWideStringField() : TField(ftWideString, 20) {}
    int DataSize() const override { return (Size() + 1) * 2; }
    std::u16string AsWideString() const;
    void SetAsWideString(std::u16string_view value);
    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TWideStringField"; }

protected:
    int DefaultWidth() const override { return Size() > 0 ? Size() : 10; }
};

}  // namespace tv
