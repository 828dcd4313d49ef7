#pragma once
// A small SQL lexer shared by the name resolver, the dialect translator and the checks of client
// statements. It has to agree with the database's own tokenizer about where string literals,
// quoted names and comments start and end: a disagreement would let a client's text look like a
// closed expression here and break out of the statement around it there. The rules differ by
// back end:
//   SQLite:     `name` quotes a name (a doubled ` stands for itself); /* */ does not nest;
//               -- runs to the line feed.
//   PostgreSQL: /* */ nests; -- ends at a line feed or a carriage return; ` is an operator.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

enum class SqlTokenKind {
    Space,        // blanks, line breaks
    Comment,      // -- to end of line, /* ... */
    Word,         // identifier or keyword; may carry a "$$" prefix
    QuotedName,   // "name", and `name` on SQLite
    BracketName,  // [name] (T-SQL quoting)
    String,       // 'text' with '' for a quote
    Number,
    Parameter,    // ?, ?NNN, :name, @name
    Symbol,       // operators and punctuation, one or two characters
};

struct SqlToken {
    SqlTokenKind kind;
    std::string text;  // exactly as written, so joining the tokens gives the input back
};

enum class SqlLexRules { Sqlite, Postgres };

// Splits the statement text into tokens. An unterminated literal or quoted name runs to the end
// of the text (the database reports the syntax error with its own message).
std::vector<SqlToken> TokenizeSql(std::string_view sql, SqlLexRules rules = SqlLexRules::Sqlite);

std::string JoinSqlTokens(const std::vector<SqlToken>& tokens);

// True for tokens that carry no meaning (space and comments).
inline bool IsSqlTrivia(const SqlToken& t) {
    return t.kind == SqlTokenKind::Space || t.kind == SqlTokenKind::Comment;
}

}  // namespace tv
