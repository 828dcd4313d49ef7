#pragma once
// Date, time and date-time fields: day numbers (day 0 = 1899-12-30) with the time as the
// fraction. A date field keeps whole days, a time field the fraction only. DisplayFormat is a
// FormatDateTime picture; without one the default date and time formats apply.

#include "platform/data/Field.h"

namespace tv {

class TDateTimeField : public TField {
public:
    TDateTimeField() : TDateTimeField(ftDateTime) {}
    std::string DisplayFormat;

    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    double AsFloat() const override { return AsDateTime(); }
    void SetAsFloat(double value) override { SetAsDateTime(value); }
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
    const char* ClassName() const override { return "TDateTimeField"; }

protected:
    explicit TDateTimeField(TFieldType type) : TField(type, 0) {}
    void GetText(std::string& text, bool displayText) const override;
    int DefaultWidth() const override { return 18; }
    std::string* FormatProperty(bool edit) override { return edit ? nullptr : &DisplayFormat; }
    std::string DefaultText(TDateTime value) const;
};

class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
    const char* ClassName() const override { return "TDateField"; }

protected:
    int DefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
    const char* ClassName() const override { return "TTimeField"; }

protected:
    int DefaultWidth() const override { return 10; }
};

}  // namespace tv
