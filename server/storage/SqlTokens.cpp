/*
 * Splits SQL text into typed tokens whose texts concatenate back to the input, with the comment
 * and backquote rules chosen by SqlLexRules. TokenizeSql walks the text once and picks the token
 * kind from the first one or two characters. It hands the delimited forms to ScanQuoted and
 * ScanBlockComment, which return the index just past the token. JoinSqlTokens reverses the split.
 */
#include "SqlTokens.h"

namespace tv {

namespace {

bool IsWordStart(unsigned char c) {
    // "$" and "#" start words, so "$$EQTMJ" and "#temp" each stay one token. Bytes from 0x80 up
    // also start words, so the bytes of a multibyte character in a name never split into symbols.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Scans a literal or quoted name closed by `close`, where a doubled closer stands for itself.
std::size_t ScanQuoted(std::string_view s, std::size_t i, char close) {
    // i starts on the opening character, and the result is the index just past the closer. For
    // "'it''s' x" starting at 0 the result is 7. When no closer comes, the result is the text's
    // length.
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// A block comment from i ("/*"); PostgreSQL counts nested openers, SQLite stops at the first "*/".
std::size_t ScanBlockComment(std::string_view s, std::size_t i, bool nested) {
    int depth = 0;
    while (i + 1 < s.size()) {
        if (s[i] == '/' && s[i + 1] == '*' && (nested || depth == 0)) {
            ++depth;
            i += 2;
        } else if (s[i] == '*' && s[i + 1] == '/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

}  // namespace

std::vector<SqlToken> TokenizeSql(std::string_view s, SqlLexRules rules) {
    const bool pg = rules == SqlLexRules::Postgres;
    std::vector<SqlToken> out;
    std::size_t i = 0;
    auto push = [&](SqlTokenKind kind, std::size_t end) {
        out.push_back({kind, std::string(s.substr(i, end - i))});
        i = end;
    };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            std::size_t j = i;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r' || s[j] == '\n' ||
                                    s[j] == '\f' || s[j] == '\v'))
                ++j;
            push(SqlTokenKind::Space, j);
        } else if (c == '-' && next == '-') {
            // The line break is not part of the comment; it begins the next Space token.
            std::size_t j = s.find_first_of(pg ? std::string_view("\n\r") : std::string_view("\n"), i);
            push(SqlTokenKind::Comment, j == std::string_view::npos ? s.size() : j);
        } else if (c == '/' && next == '*') {
            push(SqlTokenKind::Comment, ScanBlockComment(s, i, pg));
        } else if (c == '`' && !pg) {
            push(SqlTokenKind::QuotedName, ScanQuoted(s, i, '`'));
        } else if (c == '\'') {
            push(SqlTokenKind::String, ScanQuoted(s, i, '\''));
        } else if (c == '"') {
            push(SqlTokenKind::QuotedName, ScanQuoted(s, i, '"'));
        } else if (c == '[') {
            push(SqlTokenKind::BracketName, ScanQuoted(s, i, ']'));
        } else if (IsDigit(c) || (c == '.' && IsDigit(static_cast<unsigned char>(next)))) {
            std::size_t j = i;
            while (j < s.size() && (IsDigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < s.size() && IsDigit(static_cast<unsigned char>(s[k]))) {
                    j = k;
                    while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
                }
            }
            push(SqlTokenKind::Number, j);
        } else if (c == '?' || ((c == ':' || c == '@') && IsWordStart(static_cast<unsigned char>(next)))) {
            std::size_t j = i + 1;
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
            push(SqlTokenKind::Parameter, j);
        } else if (IsWordStart(c)) {
            std::size_t j = i;
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
            push(SqlTokenKind::Word, j);
        } else {
            // The listed pairs stay whole. Any other character, including "`" under PostgreSQL
            // rules, becomes a one-character Symbol.
            static constexpr std::string_view kPairs[] = {"<>", "<=", ">=", "!=", "||", "==", "::"};
            std::size_t len = 1;
            for (auto p : kPairs)
                if (s.substr(i, 2) == p) len = 2;
            push(SqlTokenKind::Symbol, i + len);
        }
    }
    return out;
}

std::string JoinSqlTokens(const std::vector<SqlToken>& tokens) {
    std::string out;
    for (const auto& t : tokens) out += t.text;
    return out;
}

}  // namespace tv
