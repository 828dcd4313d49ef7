#pragma once
// The texts the query form hands to the data module: a condition (a WHERE clause without the
// keyword) and an order list, built from the condition grid's rows, the free conditions on
// head and body fields and the chosen sort fields. Qt-free, so the rules are tested row by row
// and the benchmark builds its conditions the way the form does.
//
//   TQBEField tk001{"单据性别", "EQTTK.TK001", ftString};
//   RowCondition({"单据性别", "等于", "R'5", "AND"}, &tk001, ops, ctx)  ->  "EQTTK.TK001 = 'R''5' AND"
//
// Every value the user typed becomes an SQL literal here: texts are quoted with their quotes
// doubled, pattern operators escape the user's own "%" and "_" so that they match themselves,
// and numbers are parsed and written back. Texts are byte strings in the screen's code page;
// two-byte characters are stepped over whole, so a second byte that reads as "_" or "\" is
// never taken for a wildcard.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/DataTypes.h"

namespace tv {

enum class TTypeClass { Other = -1, Numeric = 0, String = 1 };
TTypeClass TypeClassOf(TFieldType type);
// The free-condition pages' narrower numeric set.
bool IsFreeNumeric(TFieldType type);

// One field offered in the condition grid.
struct TQBEField {
    std::string Caption;
    std::string Expression;  // what stands for the field in a condition
    TFieldType DataType = ftString;
    std::string EditMask;    // the module's date or year-month mask, or empty
    std::vector<std::pair<std::string, std::string>> PickItems;  // display text, code
    bool IsCheckBox = false;
    bool IsDate = false;
    bool IsYearMonth = false;
};

struct TQBEOperator {
    std::string Caption;  // as shown
    std::string Code;     // =, >=, <=, >, <, <>, LLIKE, RLIKE, ILIKE, IN
};
// The ten operators in the program's texts (GB).
const std::vector<TQBEOperator>& DefaultQBEOperators();
// "caption<TAB>code" lines (a language package's "C_Operators") as operators; the defaults
// when none parse.
std::vector<TQBEOperator> ParseQBEOperators(const std::string& lines);

struct TQBERow {
    std::string Field, Operator, Value, Logic;
};

// What a row's value needs from the document form: date style and separator, and whether the
// screen's code page has two-byte characters.
struct TQBEContext {
    int DateFormatType = 1;
    std::string DateSeparator = "/";
    bool TwoByte = true;
};

// A word counts as contained when its first occurrence stands alone between line breaks,
// blanks or commas.
bool IsWholeWordIn(const std::string& word, const std::string& text);
// A display date ("2024/03/01" in style 1) as "YYYYMMDD"; empty when it does not read.
std::string DisplayDateToStored(const std::string& value, int formatType, const std::string& separator);
// A display year-month as "YYYYMM"; empty when it does not read.
std::string DisplayYearMonthToStored(const std::string& value, int formatType, const std::string& separator);
// A text as an SQL literal: in single quotes, quotes inside doubled.
std::string QuoteValue(const std::string& value);
// "expression like 'pattern' escape '!'" for a typed value with the wildcards the operator
// adds (lead: "%" before, trail: "%" after); the user's own %, _ and ! match themselves.
std::string LikeCondition(const std::string& expression, const std::string& value, bool lead, bool trail,
                          bool twoByte);
// A number as typed, written back in shortest form; empty when it is no number.
std::string NumberValue(const std::string& value);

// One grid row's condition followed by a blank and its logic word; empty when the row gives none.
std::string RowCondition(const TQBERow& row, const TQBEField* field, const std::vector<TQBEOperator>& operators,
                         const TQBEContext& context);
// Every row's condition in parentheses, joined by the logic words; the last row's word dropped.
std::string GridCondition(const std::vector<TQBERow>& rows, const std::function<const TQBEField*(const std::string&)>& find,
                          const std::vector<TQBEOperator>& operators, const TQBEContext& context);

// A condition from the free-condition pages: operatorIndex 0..8 of = >= <= > < <> starts-with
// ends-with contains; item is the field's select expression or name, table the table that
// qualifies a field that is not a whole word of the select list.
struct TFreeCondition {
    std::string FieldName, Item, Table, SelectList;
    TFieldType DataType = ftString;
    int OperatorIndex = 0;
    std::string Value;
    bool DatePartOnly = false;  // audit time stamps compared by their date part
};
std::string FreeCondition(const TFreeCondition& c, const TQBEContext& context);

// The head condition narrowed to documents with at least one line meeting bodyCondition.
struct TBodyFilter {
    std::string MainTable, KeyFields, BodyTable, BodyJoin, BodyKeyFields;
};
std::string CombinedCondition(const std::string& headCondition, const std::string& bodyCondition, const TBodyFilter& f);

// The order list of the chosen sort items (item word, descending).
std::string OrderText(const std::vector<std::pair<std::string, bool>>& items, const std::string& selectList,
                      const std::string& mainTable);

// A saved scheme's text and back. Page 0 holds the grid rows; pages 1 and 2 the free texts.
struct TSchemeContent {
    int Page = 0;
    std::string TopRow = "500";
    std::vector<TQBERow> Rows;                                 // page 0
    std::string HeadText, BodyText;                            // pages 1 and 2
    std::vector<std::pair<std::string, bool>> Sort;            // item text, descending
    bool BodyOn = false;
};
std::string EncodeScheme(const TSchemeContent& s);
TSchemeContent DecodeScheme(int page, const std::string& text);

}  // namespace tv
