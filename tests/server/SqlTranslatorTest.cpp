/*
 * Checks the conversion of T-SQL forms into portable SQL and the lexer underneath it. The case
 * table covers TOP becoming LIMIT, including in subqueries, NOLOCK hints being dropped, functions
 * being renamed, bracketed names becoming quoted, and + becoming || only between text columns.
 * Comments and literals must be left untouched. The token test runs one input under the SQLite and
 * PostgreSQL rules, where quotes and comments end in different places, and requires the joined
 * tokens to rebuild the input exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/Schema.h"
#include "storage/SqlTokens.h"
#include "storage/SqlTranslator.h"

namespace tv {
namespace {

// Blanks left where a hint or TOP stood do not matter; compare with runs of blanks folded.
std::string Fold(std::string s) {
    // Folds only runs of spaces; tabs and newlines are kept as they are.
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

struct TranslateCase {
    const char* tsql;
    const char* portable;
};

TEST(SqlTranslator, TSqlFormsBecomePortable) {
    const TranslateCase cases[] = {
        {"select top 1 MF001,MF003 from $$CMSMF CMSMF where MF001='RMB'",
         "select MF001,MF003 from $$CMSMF CMSMF where MF001='RMB' LIMIT 1"},
        {"select TOP 1 1 AS REC from EFJOBQUE(nolock) where EF001='DEMO' ",
         "select 1 AS REC from EFJOBQUE  where EF001='DEMO' LIMIT 1 "},
        {"SELECT TOP (5) A FROM T WITH (NOLOCK);", "SELECT A FROM T LIMIT 5 ;"},
        {"SELECT DISTINCT TOP 2 A FROM T", "SELECT DISTINCT A FROM T LIMIT 2"},
        {"SELECT A FROM T WHERE B IN (SELECT TOP 1 B FROM U ORDER BY B) ORDER BY A",
         "SELECT A FROM T WHERE B IN (SELECT B FROM U ORDER BY B LIMIT 1) ORDER BY A"},
        {"SELECT ISNULL(TK009,''), LEN(TK002), SUBSTRING(TK003,1,6) FROM T",
         "SELECT COALESCE(TK009,''), LENGTH(TK002), SUBSTR(TK003,1,6) FROM T"},
        {"SELECT GETDATE() FROM T", "SELECT CURRENT_TIMESTAMP FROM T"},
        {"SELECT [Key Values] FROM [ATTACH]", "SELECT \"Key Values\" FROM \"ATTACH\""},
        {"SELECT TK001+'-'+TK002 FROM EQTTK", "SELECT TK001||'-'||TK002 FROM EQTTK"},
        {"SELECT TK001+TK002 FROM EQTTK", "SELECT TK001||TK002 FROM EQTTK"},
        {"SELECT EQTTK.TK001+EQTTK.TK002 FROM EQTTK", "SELECT EQTTK.TK001||EQTTK.TK002 FROM EQTTK"},
        {"SELECT TL009+TL008 FROM EQTTL", "SELECT TL009+TL008 FROM EQTTL"},  // numbers stay a sum
        {"SELECT 1+2, MF003+1 FROM CMSMF", "SELECT 1+2, MF003+1 FROM CMSMF"},
        {"SELECT 'top 1 + x', N'设备' FROM T", "SELECT 'top 1 + x', '设备' FROM T"},
        {"SELECT A FROM T -- select top 1\n", "SELECT A FROM T -- select top 1\n"},
    };
    // The translator is given IsTextColumnName so it can tell concatenation from addition:
    // TK001+TK002 becomes ||, while TL009+TL008 stays a sum.
    SqlTranslator tr(IsTextColumnName);
    for (const auto& c : cases) EXPECT_EQ(Fold(tr.Translate(c.tsql)), Fold(c.portable)) << c.tsql;
}

// The lexer reads quotes and comments as each back end's own tokenizer does; the parentheses it
// counts are the ones the database sees.
TEST(SqlTokensTest, QuotesAndCommentsEndWhereEachBackEndEndsThem) {
    // hidden lists the Comment and QuotedName tokens, so a case can show where each lexer ends
    // them.
    struct Case {
        const char* sql;
        SqlLexRules rules;
        std::vector<std::string> hidden;  // the comment and quoted-name tokens, in order
    } cases[] = {
        {"a `x``)` b", SqlLexRules::Sqlite, {"`x``)`"}},
        {"a `x` b", SqlLexRules::Postgres, {}},
        {"/* /* */ ) */", SqlLexRules::Sqlite, {"/* /* */"}},
        {"/* /* */ ) */ (", SqlLexRules::Postgres, {"/* /* */ ) */"}},
        {"/*/ ) */", SqlLexRules::Postgres, {"/*/ ) */"}},
        {"/***/ (", SqlLexRules::Postgres, {"/***/"}},
        {"--a\r)\n(", SqlLexRules::Sqlite, {"--a\r)"}},
        {"--a\r)\n(", SqlLexRules::Postgres, {"--a"}},
        {"\"a\"\")\" (", SqlLexRules::Postgres, {"\"a\"\")\""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> hidden;
        for (const auto& t : TokenizeSql(c.sql, c.rules))
            if (t.kind == SqlTokenKind::Comment || t.kind == SqlTokenKind::QuotedName) hidden.push_back(t.text);
        EXPECT_EQ(hidden, c.hidden) << c.sql;
        // Joining the tokens must give back the input exactly, so the lexer neither drops nor adds
        // any character.
        EXPECT_EQ(JoinSqlTokens(TokenizeSql(c.sql, c.rules)), c.sql);
    }
}

}  // namespace
}  // namespace tv
