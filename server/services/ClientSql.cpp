/*
 * Builds the table limits for client SQL from the schema and runs client statements through one
 * shared T-SQL translator. Both limit sets and the translator are function statics, built on first
 * use and reused by every later call.
 */
#include "ClientSql.h"

#include "schema/Schema.h"
#include "storage/SqlTokens.h"
#include "storage/SqlTranslator.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

TableLimits BuildLimits(bool write) {
    TableLimits l;
    for (const auto& t : SchemaTables()) {
        // Tables not readable by clients go into neither set; system tables go to readSystem, all
        // others to readCompany, with upper-cased names.
        if (!t.clientReadable) continue;
        (t.scope == TableScope::System ? l.readSystem : l.readCompany).insert(UpperCase(t.name));
        // Only the write build adds company document tables, so ClientReadLimits has an empty
        // writeCompany.
        if (write && t.scope == TableScope::Company && t.kind == TableKind::Document) l.writeCompany.insert(UpperCase(t.name));
    }
    return l;
}

}  // namespace

const TableLimits& ClientReadLimits() {
    static const TableLimits l = BuildLimits(false);
    return l;
}

const TableLimits& ClientWriteLimits() {
    static const TableLimits l = BuildLimits(true);
    return l;
}

std::string TranslateClientSql(std::string_view sql) {
    static const SqlTranslator translator(IsTextColumnName);
    return translator.Translate(sql);
}

SqlRows RunClientQuery(const ServerSession& session, std::string_view sql, const SqlParams& params) {
    return session.db().QueryLimited(TranslateClientSql(sql), params, ClientReadLimits());
}

std::vector<std::string> SplitStatements(std::string_view sql) {
    std::vector<std::string> out;
    std::string cur;
    bool meaningful = false;
    // Semicolons inside literals and comments belong to their own tokens, so they never split a
    // statement.
    for (const auto& t : TokenizeSql(sql)) {
        if (t.kind == SqlTokenKind::Symbol && t.text == ";") {
            if (meaningful) out.push_back(cur);
            cur.clear();
            meaningful = false;
            continue;
        }
        cur += t.text;
        // A piece holding only trivia tokens, as in "a;;b" or a trailing "; ", is dropped; text
        // after the last semicolon is kept.
        meaningful = meaningful || !IsSqlTrivia(t);
    }
    if (meaningful) out.push_back(cur);
    return out;
}

}  // namespace tv
