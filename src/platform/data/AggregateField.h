#pragma once
// An aggregate over the records of its data set: SUM, MIN, MAX, AVG or COUNT of one field, or
// COUNT(*). The value is worked out when read, so it follows every change at once.
//
//   auto& total = static_cast<TAggregateField&>(AddField(cds, "Total", ftUnknown, 0, fkAggregate));
//   total.Expression = "SUM(TL008)";
//   total.Value();  // Null while the data set is empty, except COUNT which gives 0

#include "platform/data/Field.h"

namespace tv {

class TAggregateField : public TField {
public:
    TAggregateField();
    std::string Expression;
    bool Active = true;
    std::string DisplayFormat;

    std::string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TAggregateField"; }

protected:
    void GetText(std::string& text, bool displayText) const override;
    std::string* FormatProperty(bool edit) override { return edit ? nullptr : &DisplayFormat; }
};

}  // namespace tv
