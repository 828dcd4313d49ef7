#pragma once
// The catalogue of checks and look-ups: every check (CheckValue / QueryData by table and check
// number) and every look-up (F2GetData by table and kind) is one row of data here, not code.
//
// SQL is portable; "$$" names a company table; "?1".."?10" take the key values in order, "?11"
// (look-ups only) the user's filter as a LIKE pattern. `values` documents the answer's positions
// as the programs read them (value k is element k-1 of the answer row).

#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct CheckDef {
    std::string table;
    std::string number;
    std::string sql;
    std::string keys;    // what the key values are, in order
    std::string values;  // what the answer's positions hold
};

struct LookupDef {
    std::string table;
    std::string kind;
    std::string sql;                  // without ORDER BY; a WHERE clause is always present
    std::vector<std::string> filterColumns;  // the columns the typed filter searches
    std::string orderBy;
    std::vector<std::string> titles;         // one per selected column, simplified Chinese (UTF-8)
    std::vector<std::string> englishTitles;
};

const std::vector<CheckDef>& CheckCatalogue();
const std::vector<LookupDef>& LookupCatalogue();
const CheckDef* FindCheck(std::string_view table, std::string_view number);
const LookupDef* FindLookup(std::string_view table, std::string_view kind);

}  // namespace tv
