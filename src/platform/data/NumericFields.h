#pragma once
// Number and boolean fields. Text conversion follows the class library: an empty text clears
// the field, other text must be a number ("'x' is not a valid integer value for field 'F'"),
// values outside the range are refused, and the display and edit formats are FormatFloat
// pictures (the edit format falls back to the display format).

#include "platform/data/Field.h"

namespace tv {

class TNumericField : public TField {
public:
    std::string DisplayFormat;
    std::string EditFormat;

protected:
    using TField::TField;
    const std::string& TextFormat(bool displayText) const;
    // The text of a value through the display or edit format; money shows two decimals.
    void IntegerText(std::int64_t v, std::string& text, bool displayText) const;
    void DecimalText(double v, bool money, std::string& text, bool displayText) const;
    std::string* FormatProperty(bool edit) override { return edit ? &EditFormat : &DisplayFormat; }
};

class TIntegerField : public TNumericField {
public:
    TIntegerField() : TIntegerField(ftInteger, INT32_MIN, INT32_MAX) {}
    std::int32_t MinValue = 0;  // both 0: the type's own range
    std::int32_t MaxValue = 0;

    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    void SetAsFloat(double value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TIntegerField"; }

protected:
    TIntegerField(TFieldType type, std::int64_t lo, std::int64_t hi);
    void GetText(std::string& text, bool displayText) const override;
    int DefaultWidth() const override { return 11; }
    std::int64_t typeMin_, typeMax_;
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint, INT16_MIN, INT16_MAX) {}
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TSmallintField"; }

protected:
    int DefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord, 0, UINT16_MAX) {}
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TWordField"; }

protected:
    int DefaultWidth() const override { return 6; }
};

// Numbered by the data set on post when left empty: one above the largest number present.
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc, INT32_MIN, INT32_MAX) {}
    const char* ClassName() const override { return "TAutoIncField"; }
};

class TLargeintField : public TNumericField {
public:
    TLargeintField() : TNumericField(ftLargeint, 0) {}
    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override { SetAsLargeInt(value); }
    std::int64_t AsLargeInt() const override;
    void SetAsLargeInt(std::int64_t value) override;
    double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
    void SetAsFloat(double value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TLargeintField"; }

protected:
    void GetText(std::string& text, bool displayText) const override;
    int DefaultWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
public:
    TFloatField() : TFloatField(ftFloat) {}
    bool IsCurrency = false;  // the class library's Currency property: money display
    int Precision = 15;
    double MinValue = 0;  // both 0: no range
    double MaxValue = 0;

    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override { SetAsFloat(value); }
    double AsFloat() const override;
    void SetAsFloat(double value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TFloatField"; }

protected:
    explicit TFloatField(TFieldType type) : TNumericField(type, 0) {}
    void GetText(std::string& text, bool displayText) const override;
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(ftCurrency) { IsCurrency = true; }
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TCurrencyField"; }
};

// Exact decimals: stored as a currency (four decimals, 64-bit).
class TBCDField : public TNumericField {
public:
    TBCDField() : TNumericField(ftBCD, 4) {}
    bool IsCurrency = false;
    int Precision = 18;

    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override { SetAsCurrency(Currency{std::int64_t(value) * 10000}); }
    double AsFloat() const override { return AsCurrency().ToDouble(); }
    void SetAsFloat(double value) override { SetAsCurrency(Currency::FromDouble(value)); }
    Currency AsCurrency() const override;
    void SetAsCurrency(Currency value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TBCDField"; }

protected:
    void GetText(std::string& text, bool displayText) const override;
};

class TBooleanField : public TField {
public:
    TBooleanField() : TField(ftBoolean, 0) {}
    // "True text;False text".
    const std::string& DisplayValues() const { return displayValues_; }
    void SetDisplayValues(std::string values);

    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TBooleanField"; }

protected:
    int DefaultWidth() const override { return 5; }

private:
    std::string displayValues_ = "True;False";
    std::string trueText_ = "True", falseText_ = "False";
};

}  // namespace tv
