/*
 * Evaluates a read-only aggregate field on demand: each read parses Expression into a function
 * name and one argument and asks the data set's Aggregate for the result. The typed readers map a
 * blank result to zero or empty text.
 */
#include "platform/data/AggregateField.h"

#include "platform/data/DataSet.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

// The field is created as an aggregate and hidden, so it does not show as a column by default.
TAggregateField::TAggregateField() : TField(ftVariant, 0) {
    SetFieldKind(fkAggregate);
    SetVisible(false);
}

Variant TAggregateField::AsVariant() const {
    if (!Active || !DataSet() || !DataSet()->Active()) return Variant::Null();
    // "SUM(F)", "COUNT(*)": a function name and one field (or "*") in parentheses.
    std::string e = Trim(Expression);
    // The argument is everything between the first '(' and the last ')': " sum( TL008 ) " gives
    // the function "SUM" and the field TL008.
    auto open = e.find('('), close = e.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        DatabaseError(Format("Invalid aggregate expression '%s'", {Expression}), DataSet());
    std::string fn = UpperCase(Trim(e.substr(0, open)));
    std::string arg = Trim(e.substr(open + 1, close - open - 1));
    const TField* field = nullptr;
    // FieldByName resolves the argument, so an unknown field name fails here; "*" is allowed only
    // with COUNT.
    if (arg != "*") field = &DataSet()->FieldByName(arg);
    else if (fn != "COUNT") DatabaseError(Format("Invalid aggregate expression '%s'", {Expression}), DataSet());
    return DataSet()->Aggregate(fn, field);
}

std::string TAggregateField::AsString() const { return VarToStr(AsVariant()); }

double TAggregateField::AsFloat() const {
    Variant v = AsVariant();
    return v.IsBlank() ? 0.0 : v.AsDouble();
}

std::int32_t TAggregateField::AsInteger() const {
    Variant v = AsVariant();
    return v.IsBlank() ? 0 : v.AsInteger();
}

void TAggregateField::GetText(std::string& text, bool displayText) const {
    Variant v = AsVariant();
    if (v.IsBlank()) text.clear();
    else if (displayText && !DisplayFormat.empty() && v.IsNumeric()) text = FormatFloat(DisplayFormat, v.AsDouble());
    else text = v.AsString();
}

}  // namespace tv
