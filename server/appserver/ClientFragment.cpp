/*
 * Holds the condition and order text a form sends to the allowed token set before it reaches SQL.
 * CheckedFragment converts the text to UTF-8, checks it, translates it to the server dialect,
 * checks the result again, and converts it back to the code page, refusing text that does not
 * survive the round trip. CheckClosed refuses control bytes, then walks the tokens, letting each
 * kind through only in its allowed forms and tracking parenthesis depth. ReadConditionRequest
 * unpacks the form's request and runs both parts through CheckedFragment.
 */
#include "ClientFragment.h"

#include "services/ClientSql.h"
#include "services/ServerSession.h"
#include "storage/SqlTokens.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/variant/Variant.h"

namespace tv {

namespace {

// A token whose closing quote is missing, such as "'abc" or a lone "'", counts as unterminated.
bool Unterminated(const SqlToken& t) {
    const std::string& s = t.text;
    switch (t.kind) {
        case SqlTokenKind::String: return s.size() < 2 || s.back() != '\'';
        // A quoted name must end with the character it opened with; backtick names pass here and
        // are refused below.
        case SqlTokenKind::QuotedName: return s.size() < 2 || s.back() != s.front();
        case SqlTokenKind::BracketName: return s.size() < 2 || s.back() != ']';
        default: return false;
    }
}

// Bytes 0x80 and above count as name characters, so UTF-8 letters form plain names.
bool NameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool NameChar(unsigned char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// A plain name, or "$$" and a plain name (a company table, resolved before the database reads it).
bool PlainWord(std::string_view w) {
    // The size must exceed 2, so "$$" alone is not stripped and then fails NameStart.
    if (w.size() > 2 && w.compare(0, 2, "$$") == 0) w.remove_prefix(2);
    if (w.empty() || !NameStart(static_cast<unsigned char>(w[0]))) return false;
    for (char ch : w)
        if (!NameChar(static_cast<unsigned char>(ch))) return false;
    return true;
}

bool AllowedSymbol(std::string_view s) {
    for (std::string_view a : {"(", ")", ",", ".", "+", "-", "*", "/", "%", "=", "<", ">", "<>", "<=", ">=", "!=", "||"})
        if (s == a) return true;
    return false;
}

// The UTF-8 code page is passed through unconverted.
std::string ToText(std::string_view text, int codePage) {
    return codePage == kUtf8CodePage ? std::string(text) : ToUtf8(text, codePage);
}

std::string FromText(std::string_view utf8, int codePage) {
    return codePage == kUtf8CodePage ? std::string(utf8) : FromUtf8(utf8, codePage);
}

[[noreturn]] void Refuse(const std::string& what, const std::string& why) { throw EServerError(what + ": " + why); }

// Refuses what the back ends might read differently from each other or from this lexer.
void CheckClosed(std::string_view text, const std::string& what) {
    auto refuse = [&](const std::string& why) { Refuse(what, why); };
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Tab, newline and carriage return are the only control bytes allowed.
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) refuse("control characters are not allowed");
    }
    const std::vector<SqlToken> tokens = TokenizeSql(text);
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (Unterminated(t)) refuse("a literal or name is not closed");
        switch (t.kind) {
        case SqlTokenKind::Space:
        case SqlTokenKind::Number:
        case SqlTokenKind::BracketName:
            break;
        case SqlTokenKind::Comment:
            Refuse(what, "comments are not allowed");
        case SqlTokenKind::Parameter:
            Refuse(what, "parameters are not allowed");
        case SqlTokenKind::QuotedName:
            // Only double quotes may quote a name; backticks and other quote forms are refused.
            if (t.text[0] != '"') refuse("only \"names\" and [names] may be quoted");
            break;
        case SqlTokenKind::String:
            // E'..' reads backslashes as escapes on PostgreSQL.
            if (i > 0 && tokens[i - 1].kind == SqlTokenKind::Word && SameText(tokens[i - 1].text, "E"))
                refuse("escaped string literals are not allowed");
            break;
        case SqlTokenKind::Word:
            if (!PlainWord(t.text)) refuse("'" + t.text + "' is not a plain name");
            break;
        case SqlTokenKind::Symbol:
            // ";" is tested before the allowed list so the message names the real problem.
            if (t.text == ";") refuse("only one statement is allowed");
            if (!AllowedSymbol(t.text)) refuse("'" + t.text + "' is not allowed");
            if (t.text == "(") ++depth;
            // Depth may never go below zero, so ") (" is refused although its counts match.
            if (t.text == ")" && --depth < 0) refuse("unbalanced parentheses");
            break;
        }
    }
    // Catches open parentheses left over at the end, as in "(a = 1".
    if (depth != 0) refuse("unbalanced parentheses");
}

}  // namespace

std::string CheckedFragment(std::string_view fragment, std::string_view what, int codePage) {
    const std::string text = ToText(fragment, codePage);
    CheckClosed(text, std::string(what));
    const std::string translated = TranslateClientSql(text);
    // Checked again after translation, because the translated text is what the database reads.
    CheckClosed(translated, std::string(what));
    // The database reads the code-page text converted back; it must be what was checked.
    std::string out = FromText(translated, codePage);
    // A character the code page cannot hold comes back different after conversion, and the text is
    // refused.
    if (ToText(out, codePage) != translated)
        throw EServerError(std::string(what) + ": characters outside the code page are not allowed");
    return out;
}

}  // namespace tv

namespace tv {

void ReadConditionRequest(const Variant& data, int codePage, std::string& condition, std::string& order) {
    std::string c, o;
    if (data.IsArray()) {
        // Bounds are read from the array, which need not start at 0.
        const int lo = data.LowBound(1), hi = data.HighBound(1);
        if (hi >= lo) c = VarToStr(data[lo]);
        if (hi >= lo + 1) o = VarToStr(data[lo + 1]);
    } else if (!data.IsBlank()) {
        c = VarToStr(data);
    }
    // "All", with or without surrounding spaces, means no condition.
    if (SameText(Trim(c), "All")) c.clear();
    // Refuse a broken fragment now, where the form expects failures, not at the next fetch.
    condition = Trim(c).empty() ? std::string() : CheckedFragment(c, "Condition", codePage);
    order = Trim(o).empty() ? std::string() : CheckedFragment(o, "Order", codePage);
}

}  // namespace tv
