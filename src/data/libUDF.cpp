/*
 * Builds the statement that lists a program's UDF definitions, runs it through the broker's
 * "SimpleSql" call and turns each returned row into a TUDFField, whose related fields come from
 * splitting the row's third column. FindRelatedByField then finds a related field by its resolved
 * TField pointer.
 */
#include "data/libUDF.h"

#include "platform/text/Strings.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Text of the column-th element, counted from the row's low bound. It is empty when the row is not
// an array or has too few elements: a row of 2 elements gives empty for column 2.
std::string Cell(const Variant& row, int column) {
    if (!row.IsArray() || column > row.HighBound(1) - row.LowBound(1)) return {};
    return VarToStr(row[row.LowBound(1) + column]);
}

}  // namespace

TUDFRelatedFields::TUDFRelatedFields()
    : TCollection([](TCollection* c) { return std::make_unique<TUDFRelatedField>(c); }) {}

TUDFFields::TUDFFields() : TCollection([](TCollection* c) { return std::make_unique<TUDFField>(c); }) {}

TUDFRelatedField* FindRelatedByField(const TUDFRelatedFields& related, const TField* field) {
    if (!field) return nullptr;
    for (int i = 0; i < related.Count(); ++i)
        if (related.Item(i).Field == field) return &related.Item(i);
    return nullptr;
}

std::string UDFDefinitionsSql(std::string_view programCode, std::string_view kind, std::string_view scope) {
    // Scope "Y" keeps definitions with related fields (TL012 not empty), "N" those without, and
    // any other text keeps all. kind and programCode go in through QuotedStr.
    const char* scopeCondition = scope == "Y" ? " TL012 <> '' " : scope == "N" ? " TL012 = '' " : " 1=1 ";
    return std::string(" SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 AND "
                       "TL010 = 'Y'  WHERE ") +
           scopeCondition + " AND TK003 = 'Y' AND TL005 = " + QuotedStr(kind) + " AND TL003 = " +
           QuotedStr(programCode) + " ORDER BY TL011 ";
}

std::unique_ptr<TUDFFields> LoadUDFDefinitions(TBrokers& broker, std::string_view programCode,
                                               std::string_view kind, std::string_view scope,
                                               const UDFFieldResolver& resolve) {
    auto defs = std::make_unique<TUDFFields>();
    Variant rows;
    broker.CallServerProc("SimpleSql",
                          VarArrayOf({UDFDefinitionsSql(programCode, kind, scope), "TL006,TL013,TL012",
                                      broker.DatabaseName, "N"}),
                          rows);
    // A reply that is not an array, such as no rows, returns the collection empty.
    if (!rows.IsArray()) return defs;
    for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) {
        const Variant row = rows[r];
        TUDFField& d = defs->Add();
        d.FieldName = Cell(row, 0);
        d.QueryText = Cell(row, 1);
        // TL012 is a ';' list, and blank pieces, as after a trailing ';', are skipped. The name is
        // stored untrimmed, and without a resolver Field stays null.
        for (const std::string& name : SplitString(Cell(row, 2), ';')) {
            if (Trim(name).empty()) continue;
            TUDFRelatedField& rel = d.RelatedFields.Add();
            rel.FieldName = name;
            if (resolve) rel.Field = resolve(name);
        }
    }
    return defs;
}

}  // namespace tv
