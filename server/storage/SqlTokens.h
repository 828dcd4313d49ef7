#pragma once
// A small SQL lexer shared by the name resolver and the dialect translator. It only has to be
// right about where string literals, quoted names and comments start and end, so that rewriting
// never touches text inside them.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

enum class SqlTokenKind {
    Space,        // blanks, line breaks
    Comment,      // -- to end of line, /* ... */
    Word,         // identifier or keyword; may carry a "$$" prefix
    QuotedName,   // "name"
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

// Splits the statement text into tokens. An unterminated literal or quoted name runs to the end
// of the text (the database reports the syntax error with its own message).
std::vector<SqlToken> TokenizeSql(std::string_view sql);

std::string JoinSqlTokens(const std::vector<SqlToken>& tokens);

// True for tokens that carry no meaning (space and comments).
inline bool IsSqlTrivia(const SqlToken& t) {
    return t.kind == SqlTokenKind::Space || t.kind == SqlTokenKind::Comment;
}

}  // namespace tv
