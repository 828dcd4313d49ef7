/*
 * Checks a client statement in three steps. First a token check of the text; then the relations
 * named by the EXPLAIN JSON plan are gathered; then those relations are held against the table
 * limits. The token check runs before the plan is requested, and the other two run on the plan's
 * text.
 */
#include "PostgresClientSql.h"

#include <set>

#include "SqlTokens.h"
#include "Storage.h"
#include "StorageError.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Every refusal carries kRefused and the statement text.
[[noreturn]] void Refuse(const std::string& why, std::string_view sql) {
    throw EStorageError("Statement refused: " + why, EStorageError::kRefused, std::string(sql));
}

// Functions a client statement may call. Everything else is refused: the catalogue has
// functions that change settings, read files, or run SQL text of their own.
bool IsAllowedFunction(std::string_view name) {
    // Names are upper-cased before the lookup, so the case used in the statement does not matter.
    static const std::set<std::string> allowed = {
        "ABS", "AVG", "CAST", "CEIL", "CEILING", "CHAR_LENGTH", "CHARACTER_LENGTH", "COALESCE", "CONCAT",
        "COUNT", "DENSE_RANK", "EXTRACT", "FLOOR", "GREATEST", "LEAST", "LEFT", "LENGTH", "LOWER", "LPAD",
        "LTRIM", "MAX", "MIN", "MOD", "NULLIF", "OCTET_LENGTH", "POSITION", "POWER", "RANK", "REPLACE",
        "RIGHT", "ROUND", "ROW_NUMBER", "RPAD", "RTRIM", "SIGN", "SQRT", "STRPOS", "SUBSTR", "SUBSTRING",
        "SUM", "TO_CHAR", "TRIM", "TRUNC", "UPPER"};
    return allowed.count(UpperCase(name)) > 0;
}

// Words that may stand before "(" without being a call.
bool IsKeywordBeforeParen(std::string_view word) {
    // A word from this set followed by "(", such as IN ( or EXISTS (, is not taken as a call.
    static const std::set<std::string> words = {
        "ALL", "AND", "ANY", "ARRAY", "AS", "BETWEEN", "BY", "DISTINCT", "ELSE", "EXCEPT", "EXISTS", "FILTER",
        "FROM", "HAVING", "IN", "ILIKE", "INTERSECT", "IS", "JOIN", "LATERAL", "LIKE", "LIMIT", "NOT", "OFFSET", "ON",
        "OR", "OVER", "RETURNING", "ROW", "SELECT", "SET", "SOME", "THEN", "UNION", "USING", "VALUES", "WHEN",
        "WHERE", "WITH", "WITHIN"};
    return words.count(UpperCase(word)) > 0;
}

}  // namespace

void CheckPostgresClientStatement(std::string_view sql, bool allowWrite) {
    std::vector<SqlToken> all = TokenizeSql(sql, SqlLexRules::Postgres);
    std::vector<const SqlToken*> t;  // meaningful tokens only
    bool ended = false;
    // The first pass drops trivia and allows a single statement. Trailing semicolons are accepted,
    // but any meaningful token after one refuses: "SELECT 1; SELECT 2" is refused, "SELECT 1;;" is
    // not.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const SqlToken& tok = all[i];
        if (IsSqlTrivia(tok)) continue;
        if (tok.kind == SqlTokenKind::Symbol && tok.text == ";") {
            ended = true;
            continue;
        }
        if (ended) Refuse("only one statement at a time is allowed", sql);
        // E'..' reads backslashes as escapes and $tag$..$tag$ quotes without quote marks: both
        // would let the server see a literal end where our lexer does not.
        if (tok.kind == SqlTokenKind::Word && tok.text.find('$') != std::string::npos)
            Refuse("dollar signs are not allowed in names or literals", sql);
        // This looks at the raw previous token, so only a word directly touching the quote counts.
        // Any such word ending in E qualifies, so LIKE'a' written without a space is refused too.
        if (tok.kind == SqlTokenKind::String && i > 0 && all[i - 1].kind == SqlTokenKind::Word &&
            SameText(all[i - 1].text.substr(all[i - 1].text.size() - 1), "E"))
            Refuse("escaped string literals are not allowed", sql);
        if (tok.kind == SqlTokenKind::BracketName) Refuse("bracketed names are not allowed here", sql);
        t.push_back(&tok);
    }
    // A text of only comments and semicolons ends up here.
    if (t.empty()) throw EStorageError("Empty statement", EStorageError::kRefused, std::string(sql));

    const std::string first = UpperCase(t[0]->text);
    // A leading "(" admits a parenthesised query.
    const bool reading = first == "SELECT" || first == "WITH" || first == "VALUES" || first == "(";
    const bool writing = first == "INSERT" || first == "UPDATE" || first == "DELETE";
    if (!reading && !writing) Refuse("this kind of statement is not allowed here", sql);
    if (writing && !allowWrite) Refuse("the statement would change data; only reading is allowed here", sql);

    // The second pass treats every name followed by "(" as a call unless an exception below
    // applies.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const SqlToken& tok = *t[i];
        if (!(t[i + 1]->kind == SqlTokenKind::Symbol && t[i + 1]->text == "(")) continue;
        std::string name;
        if (tok.kind == SqlTokenKind::Word) {
            name = tok.text;
        } else if (tok.kind == SqlTokenKind::QuotedName) {
            name = tok.text.size() >= 2 ? tok.text.substr(1, tok.text.size() - 2) : std::string();
        } else {
            continue;
        }
        // The keyword exception applies only to bare words, so a quoted "exists"( is still checked
        // as a function.
        if (tok.kind == SqlTokenKind::Word && IsKeywordBeforeParen(name)) continue;
        // INSERT INTO table (columns): a table, possibly qualified, not a call.
        std::size_t k = i;
        // Example: in INTO public.t ( the step back goes over "public ." so INTO is found before
        // the qualified name.
        if (k >= 2 && t[k - 1]->text == "." && t[k - 2]->kind == SqlTokenKind::Word) k -= 2;
        if (k >= 1 && SameText(t[k - 1]->text, "INTO")) continue;
        if (!IsAllowedFunction(name)) Refuse("function " + name + " is not allowed", sql);
    }
}

// Gathers each relation the plan names, with its schema and whether the plan's ModifyTable node
// writes it.
std::vector<PlanRelation> PlanRelations(std::string_view json) {
    // The plan is our server's own output, so a flat scan of "key": "value" pairs is enough:
    // each node lists "Node Type" before its "Relation Name" and "Schema".
    std::vector<PlanRelation> out;
    std::string nodeType;
    std::size_t i = 0;
    auto readString = [&](std::size_t& p) {
        std::string s;
        ++p;  // opening quote
        while (p < json.size() && json[p] != '"') {
            // A backslash makes the next character literal, so \" does not end the string; escapes
            // such as \n come out as the bare letter.
            if (json[p] == '\\' && p + 1 < json.size()) ++p;
            s += json[p++];
        }
        ++p;
        return s;
    };
    while (i < json.size()) {
        if (json[i] != '"') {
            ++i;
            continue;
        }
        std::string key = readString(i);
        std::size_t p = i;
        while (p < json.size() && (json[p] == ' ' || json[p] == ':' || json[p] == '\n')) ++p;
        // A string counts as a key only when a colon follows it. Array elements such as "a" in
        // ["a", "b"] are followed by a comma or bracket and skipped.
        if (p >= json.size() || json[p] != '"' || json.substr(i, p - i).find(':') == std::string_view::npos) continue;
        i = p;
        std::string value = readString(i);
        if (key == "Node Type") {
            nodeType = value;
        } else if (key == "Relation Name") {
            // A relation takes the most recent Node Type. It counts as written only under a
            // ModifyTable node.
            out.push_back({{}, value, nodeType == "ModifyTable"});
        } else if (key == "Schema" && !out.empty() && out.back().schema.empty()) {
            out.back().schema = value;
        }
    }
    return out;
}

// Checks in two passes. Written tables must be in the company schema and in writeCompany, and are
// remembered as targets. Read tables may then also be targets, so UPDATE t ... FROM t passes when
// t may be written.
void CheckPlanAgainstLimits(const std::vector<PlanRelation>& relations, const TableLimits& limits,
                            std::string_view companySchema, std::string_view systemSchema, bool allowWrite,
                            std::string_view statement) {
    std::set<std::string> targets;
    for (const auto& r : relations) {
        const std::string table = UpperCase(r.table);
        const bool company = !companySchema.empty() && r.schema == companySchema;
        if (r.written) {
            if (!allowWrite) Refuse("the statement would change " + table + "; only reading is allowed here", statement);
            if (!company || !limits.writeCompany.count(table))
                Refuse("table " + table + " may not be changed by this statement", statement);
            targets.insert(table);
        }
    }
    for (const auto& r : relations) {
        if (r.written) continue;
        const std::string table = UpperCase(r.table);
        const bool company = !companySchema.empty() && r.schema == companySchema;
        // With an empty company schema no relation counts as company, so only listed system tables
        // can be read.
        const bool system = r.schema == systemSchema;
        if (company && (limits.allCompanyReadable || limits.readCompany.count(table) || targets.count(table))) continue;
        if (system && limits.readSystem.count(table)) continue;
        Refuse("table " + table + " is not open to this statement", statement);
    }
}

}  // namespace tv
