#pragma once
// The validator's operations: code checks (CheckValue), row queries (QueryData) and document
// numbers (QueryMaxSeq). Definitions come from the catalogue (CheckCatalogue.h).
//
//   CheckService checks(session);
//   Variant values;
//   if (checks.CheckValue("EQTMJ", "02", "DEMO", VarArrayOf({"EQ-001"}), values))
//       name = values[0];   // the program's "value 1"

#include "ServerSession.h"
#include "platform/variant/Variant.h"

namespace tv {

class CheckService {
public:
    explicit CheckService(const ServerSession& session) : session_(session) {}

    // Found: true with the first row's values (array from 0). Not found: false, result empty.
    // Raises EServerError for an unknown check or a foreign database.
    bool CheckValue(std::string_view table, std::string_view number, std::string_view database,
                    const Variant& keys, Variant& result);
    // Found: true with an array of rows, each an array of values.
    bool QueryData(std::string_view table, std::string_view number, std::string_view database,
                   const Variant& keys, Variant& result);
    // The next document number for (document type, date): `fields` names the key fields of the
    // table ("TK001,TK002" or "TK001,"), `values` their values (the first is the document type),
    // `dateText` the document date in the company's date style. False when the type numbers by
    // hand or is unknown; `number` then stays empty.
    bool QueryMaxSeq(std::string_view table, std::string_view fields, const Variant& values,
                     std::string_view dateText, std::string_view program, std::string_view database,
                     std::string& number);

private:
    SqlRows Run(std::string_view table, std::string_view number, std::string_view database, const Variant& keys);
    const ServerSession& session_;
};

// Key values as bound parameters: an array's elements, a single value as one, padded with nulls
// so a check asked with fewer keys finds nothing instead of failing.
SqlParams KeyParams(const Variant& keys, std::size_t atLeast = 10);

// "YYYYMMDD" from a date text in date style 1..5 (1 y/m/d, 2 m/d/y, 3 d/m/y, 4 and 5 years from
// 1911 first); the separator may be any non-digit. Empty when the text is no date.
std::string NormalizeDate(std::string_view text, int style);

}  // namespace tv
