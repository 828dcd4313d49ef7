/*
 * Rewrites T-SQL statement text into SQL that both back ends accept by editing a token list in
 * place. Translate tokenizes with SQLite rules and drops lock hints. It then renames functions and
 * bracket names and moves TOP to a trailing LIMIT. Last, it turns "+" into "||" where one side is
 * text. Removed tokens become empty Space tokens instead of being erased, so indices stay valid
 * and NextSignificant and PrevSignificant step over them.
 */
#include "SqlTranslator.h"

#include <optional>
#include <vector>

#include "SqlTokens.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

using Tokens = std::vector<SqlToken>;

bool IsWord(const SqlToken& t, std::string_view w) {
    return t.kind == SqlTokenKind::Word && SameText(t.text, w);
}
bool IsSymbol(const SqlToken& t, std::string_view s) { return t.kind == SqlTokenKind::Symbol && t.text == s; }

// Both helpers skip spaces, comments and tokens blanked earlier, and return nullopt when they run
// off either end of the list.
std::optional<std::size_t> NextSignificant(const Tokens& t, std::size_t i) {
    for (std::size_t j = i + 1; j < t.size(); ++j)
        if (!IsSqlTrivia(t[j])) return j;
    return std::nullopt;
}

std::optional<std::size_t> PrevSignificant(const Tokens& t, std::size_t i) {
    for (std::size_t j = i; j-- > 0;)
        if (!IsSqlTrivia(t[j])) return j;
    return std::nullopt;
}

void Blank(SqlToken& t) {
    t.kind = SqlTokenKind::Space;
    t.text.clear();
}

// Removes "(nolock)" style hints: "(" NOLOCK ")" optionally preceded by WITH.
void DropLockHints(Tokens& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!IsSymbol(t[i], "(")) continue;
        auto a = NextSignificant(t, i);
        if (!a || !(IsWord(t[*a], "nolock") || IsWord(t[*a], "readuncommitted") || IsWord(t[*a], "updlock") ||
                    IsWord(t[*a], "rowlock")))
            continue;
        auto b = NextSignificant(t, *a);
        if (!b || !IsSymbol(t[*b], ")")) continue;
        for (std::size_t k = i; k <= *b; ++k) Blank(t[k]);
        // A WITH before the parenthesis goes too, so "T WITH (NOLOCK)" leaves only "T".
        if (auto w = PrevSignificant(t, i); w && IsWord(t[*w], "with")) Blank(t[*w]);
        // The "(" gets back one blank, so "EFJOBQUE(nolock)WHERE" becomes "EFJOBQUE WHERE" and the
        // table name never merges with the word after the hint.
        t[i].kind = SqlTokenKind::Space;
        t[i].text = " ";
    }
}

void RenameFunctions(Tokens& t) {
    struct Rename {
        std::string_view from, to;
    };
    static constexpr Rename kFunctions[] = {
        {"ISNULL", "COALESCE"}, {"LEN", "LENGTH"}, {"SUBSTRING", "SUBSTR"}};
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == SqlTokenKind::BracketName) {
            // A bracket name becomes a double-quoted one: "]]" inside stands for "]", and any
            // double quote is doubled. So [a]]b] becomes a]b in double quotes.
            std::string inner = t[i].text.substr(1, t[i].text.size() >= 2 ? t[i].text.size() - 2 : 0);
            inner = StringReplaceAll(inner, "]]", "]");
            t[i].kind = SqlTokenKind::QuotedName;
            t[i].text = "\"" + StringReplaceAll(inner, "\"", "\"\"") + "\"";
            continue;
        }
        if (t[i].kind != SqlTokenKind::Word) continue;
        auto n = NextSignificant(t, i);
        // Names are renamed only when "(" follows, so a column called LEN keeps its name.
        const bool call = n && IsSymbol(t[*n], "(");
        if (call && SameText(t[i].text, "GETDATE")) {
            auto close = NextSignificant(t, *n);
            // Only an empty argument list matches. "GETDATE()" becomes CURRENT_TIMESTAMP with the
            // parentheses emptied, while "GETDATE(x)" stays as written.
            if (close && IsSymbol(t[*close], ")")) {
                t[i].text = "CURRENT_TIMESTAMP";
                for (std::size_t k = i + 1; k <= *close; ++k) Blank(t[k]);
            }
            continue;
        }
        if (call)
            for (const auto& r : kFunctions)
                if (SameText(t[i].text, r.from)) t[i].text = std::string(r.to);
        // N'text' is a national literal; our texts are all Unicode already.
        if ((t[i].text == "N" || t[i].text == "n") && i + 1 < t.size() && t[i + 1].kind == SqlTokenKind::String)
            Blank(t[i]);
    }
}

// SELECT [DISTINCT] TOP n ...  ->  SELECT [DISTINCT] ... LIMIT n, with the LIMIT placed at the end
// of the query the SELECT belongs to (the closing parenthesis of a sub-query, or the end).
void RewriteTop(Tokens& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "select")) continue;
        auto top = NextSignificant(t, i);
        if (top && (IsWord(t[*top], "distinct") || IsWord(t[*top], "all"))) top = NextSignificant(t, *top);
        if (!top || !IsWord(t[*top], "top")) continue;
        auto count = NextSignificant(t, *top);
        if (!count) continue;
        std::string n;
        std::size_t last = *count;
        if (t[*count].kind == SqlTokenKind::Number) {
            n = t[*count].text;
        } else if (IsSymbol(t[*count], "(")) {  // TOP (n)
            auto v = NextSignificant(t, *count);
            auto c = v ? NextSignificant(t, *v) : std::nullopt;
            // Only a plain number moves. "TOP (@n)" or "TOP (1+1)" leaves the statement unchanged.
            if (!v || !c || t[*v].kind != SqlTokenKind::Number || !IsSymbol(t[*c], ")")) continue;
            n = t[*v].text;
            last = *c;
        } else {
            continue;
        }
        for (std::size_t k = *top; k <= last; ++k) Blank(t[k]);
        // Find where this query ends: the parenthesis that closes the enclosing level, or the end
        // of the statement (before a trailing semicolon and trailing blanks).
        int depth = 0;
        std::size_t end = t.size();
        // Nested parentheses are counted, so the first unmatched ")" ends a sub-query. "(select
        // top 2 a from b) x" gets its LIMIT 2 just before that ")".
        for (std::size_t k = last + 1; k < t.size(); ++k) {
            if (IsSymbol(t[k], "(")) ++depth;
            if (IsSymbol(t[k], ")")) {
                if (depth == 0) {
                    end = k;
                    break;
                }
                --depth;
            }
            if (depth == 0 && IsSymbol(t[k], ";")) {
                end = k;
                break;
            }
        }
        while (end > 0 && IsSqlTrivia(t[end - 1])) --end;
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(end), SqlToken{SqlTokenKind::Word, " LIMIT " + n});
    }
}

}  // namespace

std::string SqlTranslator::Translate(std::string_view sql) const {
    Tokens t = TokenizeSql(sql);
    DropLockHints(t);
    RenameFunctions(t);
    RewriteTop(t);

    // Without a column test, only string literals count as text, so "+" between two columns stays
    // arithmetic.
    auto isText = [&](std::size_t k) {
        if (t[k].kind == SqlTokenKind::String) return true;
        if (t[k].kind == SqlTokenKind::Word && isTextColumn_) return isTextColumn_(t[k].text);
        return false;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!IsSymbol(t[i], "+")) continue;
        auto p = PrevSignificant(t, i);
        auto n = NextSignificant(t, i);
        if (!p || !n) continue;
        // A qualified column "A.B" after the "+" is judged by B.
        std::size_t right = *n;
        if (t[right].kind == SqlTokenKind::Word)
            if (auto dot = NextSignificant(t, right); dot && IsSymbol(t[*dot], ".")) {
                if (auto col = NextSignificant(t, *dot)) right = *col;
            }
        // The left side is the nearest significant token, so "T.TK001 + 'x'" is also judged by
        // TK001. "'a' + TK001" becomes "'a' || TK001".
        if (isText(*p) || isText(right)) t[i].text = "||";
    }
    return JoinSqlTokens(t);
}

}  // namespace tv
