#pragma once
// Resolves the per-company table names of client SQL:
//   $$EQTMJ          -> the company's EQTMJ
//   DEMO..EQTMJ      -> the company's EQTMJ when DEMO is the session's company database
// A "db..table" naming any other database is refused: a session reaches its own company only.
// The result uses the back end's own qualification (`qualifier` + table, e.g. "DEMO.EQTMJ").

#include <string>
#include <string_view>

#include "SqlTokens.h"

namespace tv {

// companyDatabase: the session's company database name, empty when none is open (then "$$" and
// "db..table" raise EStorageError kNotOpen). qualifier: what the back end puts before a
// company table ("DEMO." for SQLite, "demo." for a PostgreSQL schema).
std::string ResolveCompanyTables(std::string_view sql, std::string_view companyDatabase,
                                 std::string_view qualifier, SqlLexRules rules = SqlLexRules::Sqlite);

// Database names become file names and schema names: letters, digits and "_", starting with a
// letter, at most 32 characters, and none of the names the back ends reserve.
bool IsValidDatabaseName(std::string_view name);

}  // namespace tv
