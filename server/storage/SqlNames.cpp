/*
 * Checks company database names and rewrites the company table references of a statement into the
 * back end's own qualification. ResolveCompanyTables tokenizes the text, changes only Word tokens
 * that carry the "$$" prefix or begin a "db..table" run, and joins the tokens again, so literals,
 * quoted names and comments pass through as written.
 */
#include "SqlNames.h"

#include <vector>

#include "SqlTokens.h"
#include "StorageError.h"
#include "platform/text/Strings.h"

namespace tv {

bool IsValidDatabaseName(std::string_view name) {
    // A name of 33 characters, one that starts with a digit or "_", or one holding any non-ASCII
    // letter is refused. The reserved names are compared without regard to case, so "System" is
    // refused too.
    if (name.empty() || name.size() > 32) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alpha(name[0])) return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    for (std::string_view reserved : {"main", "temp", "system", "public", "pg_catalog", "information_schema"})
        if (SameText(name, reserved)) return false;
    return true;
}

std::string ResolveCompanyTables(std::string_view sql, std::string_view companyDatabase,
                                 std::string_view qualifier, SqlLexRules rules) {
    std::vector<SqlToken> t = TokenizeSql(sql, rules);
    auto requireCompany = [&] {
        if (companyDatabase.empty())
            throw EStorageError("No company database is open for this statement", EStorageError::kNotOpen,
                                std::string(sql));
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlTokenKind::Word) continue;
        // A bare "$$" is left alone. With qualifier "DEMO.", "$$EQTMJ" becomes "DEMO.EQTMJ".
        if (t[i].text.size() > 2 && t[i].text.compare(0, 2, "$$") == 0) {
            requireCompany();
            t[i].text = std::string(qualifier) + t[i].text.substr(2);
            continue;
        }
        // db . . table  (no blanks inside, as T-SQL writes it)
        if (i + 3 < t.size() && t[i + 1].kind == SqlTokenKind::Symbol && t[i + 1].text == "." &&
            t[i + 2].kind == SqlTokenKind::Symbol && t[i + 2].text == "." &&
            (t[i + 3].kind == SqlTokenKind::Word || t[i + 3].kind == SqlTokenKind::QuotedName)) {
            requireCompany();
            if (!SameText(t[i].text, companyDatabase))
                throw EStorageError("Database " + t[i].text + " is not this session's company database",
                                    EStorageError::kRefused, std::string(sql));
            // The first token takes the qualified form and the two dots and the table token are
            // emptied rather than removed, so "DEMO..EQTMJ" with qualifier "demo." joins to
            // "demo.EQTMJ". A blank between the dots puts a Space token there, and then the
            // pattern does not match.
            t[i].text = std::string(qualifier) + t[i + 3].text;
            t[i + 1].text.clear();
            t[i + 2].text.clear();
            t[i + 3].text.clear();
            i += 3;
        }
    }
    return JoinSqlTokens(t);
}

}  // namespace tv
