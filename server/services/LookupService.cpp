/*
 * Builds look-up queries from catalogue definitions. F2GetData takes a definition's SQL, binds up
 * to ten key parameters as ?1 to ?10, and can add the typed filter as ?11, compared against each
 * filter column. It then adds the ordering and row limit, runs the query, and returns titles
 * converted to the session's code page. EscapeLike puts a backslash before LIKE wildcards so the
 * filter matches literally.
 */
#include "LookupService.h"

#include "CheckCatalogue.h"
#include "CheckService.h"
#include "platform/text/CodePage.h"

namespace tv {

// Example: "10%_a\" becomes "10\%\_a\\".
std::string EscapeLike(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

Variant LookupResult::ToVariant() const {
    std::vector<Variant> cols(columns.begin(), columns.end());
    std::vector<Variant> tits(titles.begin(), titles.end());
    std::vector<Variant> rs;
    for (const auto& r : rows) rs.push_back(Variant::ArrayOf(r));
    return Variant::ArrayOf({Variant::ArrayOf(cols), Variant::ArrayOf(tits), Variant::ArrayOf(rs)});
}

LookupResult LookupService::F2GetData(std::string_view table, std::string_view kind, const Variant& params,
                                      std::string_view filter, std::string_view database, int uiCodePage, int maxRows) {
    session_.RequireDatabase(database);
    const LookupDef* def = FindLookup(table, kind);
    if (!def) throw EServerError("Unknown look-up " + std::string(table) + " " + std::string(kind));
    SqlParams p = KeyParams(params, 10);
    // Padding to ten entries puts the filter at index 10, so it is always ?11, however many keys
    // were sent.
    p.resize(10);
    std::string sql = def->sql;
    if (!filter.empty() && !def->filterColumns.empty()) {
        std::string cond;
        for (const auto& c : def->filterColumns) cond += (cond.empty() ? "" : " OR ") + c + " LIKE ?11 ESCAPE '\\'";
        sql += " AND (" + cond + ")";
        // Escape in Unicode: a GBK character's second byte may be a backslash, which escaping
        // the code-page bytes would split.
        const std::string utf8 = session_.codePage == kUtf8CodePage ? std::string(filter) : ToUtf8(filter, session_.codePage);
        // The pattern is sent as wide text, wrapped in % on both sides to match a substring.
        p.push_back(Variant(Utf8ToWide("%" + EscapeLike(utf8) + "%")));
    }
    sql += " ORDER BY " + def->orderBy + " LIMIT " + std::to_string(maxRows);
    SqlRows r = session_.db().Query(sql, p);
    LookupResult out;
    out.columns = r.columns;
    // English titles are used when the caller asks for 437, or passes 0 while the session itself
    // is 437.
    const bool english = uiCodePage == 437 || (uiCodePage == 0 && session_.codePage == 437);
    for (const auto& t : english ? def->englishTitles : def->titles)
        out.titles.push_back(session_.codePage == kUtf8CodePage ? t : FromUtf8(t, session_.codePage));
    out.rows = std::move(r.rows);
    return out;
}

}  // namespace tv
