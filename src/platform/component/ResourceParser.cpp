/*
 * Parses the text form of a component resource into a ResourceNode tree. The Lexer turns the text
 * into identifiers, numbers, strings and one-character symbols, with one token of lookahead and a
 * line count. The recursive Parser consumes them: a node is a keyword, a name and an optional
 * class, followed by properties and nested nodes up to end. Values are scalars, sets, lists or
 * collections of items. Every error throws EParserError prefixed with the line of the current
 * token.
 */
#include "platform/component/ResourceParser.h"

#include <cctype>

#include "platform/text/Strings.h"

namespace tv {

namespace {

enum class Tok { End, Ident, Integer, Float, String, Symbol };

// line is the line where the token starts and the one error messages report; integer and number
// are filled only for the matching kind.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, symbol, or UTF-8 string
    std::int64_t integer = 0;
    double number = 0;
    int line = 1;
};

// Encodes a code point as UTF-8 in one to four bytes. For example, 233 gives 0xC3 0xA9, since 233
// >> 6 is 3 and 233 & 0x3F is 0x29.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds exactly one token of lookahead: the constructor reads the first token, Peek shows it, and
// Take returns it while reading the next.
class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) { Next(); }

    const Token& Peek() const { return tok_; }
    Token Take() {
        Token t = tok_;
        Next();
        return t;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw EParserError("Line " + IntToStr(tok_.line) + ": " + what);
    }
    bool IsSymbol(char c) const { return tok_.kind == Tok::Symbol && tok_.text.size() == 1 && tok_.text[0] == c; }
    bool IsWord(std::string_view w) const { return tok_.kind == Tok::Ident && SameText(tok_.text, w); }
    void Expect(char c) {
        if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected");
        Next();
    }
    std::string ExpectIdent() {
        if (tok_.kind != Tok::Ident) Fail("Identifier expected");
        return Take().text;
    }

private:
    // Skips whitespace and // comments to the end of their line, counting newlines so that tokens
    // carry their line.
    void SkipBlanks() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    void Next() {
        SkipBlanks();
        // The token is reset so no value of the previous token leaks into it; at the end of the
        // text it stays an End token.
        tok_ = Token{};
        tok_.line = line_;
        if (pos_ >= s_.size()) return;
        char c = s_[pos_];
        // Identifiers may contain dots, so a path like Font.Name is a single token for the loader
        // to split.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.'))
                ++pos_;
            tok_.kind = Tok::Ident;
            tok_.text = std::string(s_.substr(start, pos_ - start));
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
                   ((c == '-' || c == '+') && pos_ + 1 < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])) || s_[pos_ + 1] == '$'))) {
            // A sign starts a number only when a digit or $ follows it. Otherwise + and - are
            // symbols, which is what lets + join strings.
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else {
            tok_.kind = Tok::Symbol;
            tok_.text = std::string(1, c);
            ++pos_;
        }
    }

    void ReadNumber() {
        bool negative = false;
        if (s_[pos_] == '-' || s_[pos_] == '+') negative = s_[pos_++] == '-';
        // A $ prefix reads hexadecimal: $FF gives 255 and -$10 gives -16.
        if (s_[pos_] == '$') {
            ++pos_;
            std::size_t start = pos_;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (start == pos_) Fail("Invalid number");
            tok_.kind = Tok::Integer;
            tok_.integer = static_cast<std::int64_t>(std::stoull(std::string(s_.substr(start, pos_ - start)), nullptr, 16));
        } else {
            std::size_t start = pos_;
            bool isFloat = false;
            while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                                        s_[pos_] == 'e' || s_[pos_] == 'E')) {
                // Any dot or exponent letter makes the token a float, so 1.5 and 2E3 are floats
                // while 42 stays an integer.
                isFloat = isFloat || !std::isdigit(static_cast<unsigned char>(s_[pos_]));
                ++pos_;
            }
            std::string digits(s_.substr(start, pos_ - start));
            if (isFloat) {
                tok_.kind = Tok::Float;
                if (!TryStrToFloat(digits, tok_.number)) Fail("Invalid number " + digits);
            } else {
                tok_.kind = Tok::Integer;
                if (!TryStrToInt64(digits, tok_.integer)) Fail("Invalid number " + digits);
            }
        }
        // Both fields are negated; only the one that matches the token kind is read later.
        if (negative) {
            tok_.integer = -tok_.integer;
            tok_.number = -tok_.number;
        }
    }

    // A run of quoted pieces and #code characters, as one string.
    void ReadString() {
        // Quoted pieces and #codes may follow each other directly: 'a'#233'b' yields a, the two
        // UTF-8 bytes of 233, then b. Quoted text is copied byte for byte.
        tok_.kind = Tok::String;
        while (pos_ < s_.size()) {
            if (s_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece cannot cross a line break or run past the end of the text.
                    if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("Unterminated string");
                    if (s_[pos_] == '\'') {
                        // A doubled quote inside a piece stands for one quote, so 'It''s' gives
                        // It's.
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                            tok_.text += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    tok_.text += s_[pos_++];
                }
            } else if (s_[pos_] == '#') {
                ++pos_;
                std::size_t start = pos_;
                while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
                if (start == pos_) Fail("Invalid character code");
                // The decimal number after # is taken as a code point and appended as UTF-8.
                AppendUtf8(tok_.text, static_cast<std::uint32_t>(std::stoul(std::string(s_.substr(start, pos_ - start)))));
            } else {
                break;
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token tok_;
};

class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text) {}

    // Exactly one node makes up the text; anything after its end fails.
    ResourceNode Root() {
        ResourceNode n = Node();
        if (lex_.Peek().kind != Tok::End) lex_.Fail("Text after the final 'end'");
        return n;
    }

private:
    // inline starts a node just like object, since only the inherited keyword sets the inherited
    // flag.
    bool AtNodeStart() const { return lex_.IsWord("object") || lex_.IsWord("inherited") || lex_.IsWord("inline"); }

    ResourceNode Node() {
        ResourceNode n;
        n.line = lex_.Peek().line;
        if (!AtNodeStart()) lex_.Fail("'object' or 'inherited' expected");
        n.inherited = lex_.IsWord("inherited");
        lex_.Take();
        n.name = lex_.ExpectIdent();
        // With a colon the node has a name and a class, as in object btnOk: TButton. Without one,
        // the only identifier is the class and the name stays empty, as in object TfrmMain.
        if (lex_.IsSymbol(':')) {
            lex_.Take();
            n.className = lex_.ExpectIdent();
        } else {
            n.className = n.name;
            n.name.clear();
        }
        // Properties and child nodes may interleave; each kind keeps its own order in the node.
        while (!lex_.IsWord("end")) {
            if (lex_.Peek().kind == Tok::End) lex_.Fail("'end' expected");
            if (AtNodeStart())
                n.children.push_back(Node());
            else
                n.properties.push_back(Property());
        }
        lex_.Take();
        return n;
    }

    ResourceProperty Property() {
        ResourceProperty p;
        p.line = lex_.Peek().line;
        p.name = lex_.ExpectIdent();
        lex_.Expect('=');
        p.value = Value();
        return p;
    }

    // Scalars are single tokens. A symbol leads to one of the bracketed forms below, and anything
    // else fails.
    ResourceValue Value() {
        ResourceValue v;
        const Token& t = lex_.Peek();
        switch (t.kind) {
            case Tok::Integer:
                v.kind = ResourceValue::Kind::Integer;
                v.integer = lex_.Take().integer;
                return v;
            case Tok::Float:
                v.kind = ResourceValue::Kind::Float;
                v.number = lex_.Take().number;
                return v;
            case Tok::String:
                v.kind = ResourceValue::Kind::String;
                v.text = lex_.Take().text;
                // Strings joined by + form one value, so 'ab' + 'cd' gives abcd.
                while (lex_.IsSymbol('+')) {
                    lex_.Take();
                    if (lex_.Peek().kind != Tok::String) lex_.Fail("String expected after '+'");
                    v.text += lex_.Take().text;
                }
                return v;
            case Tok::Ident:
                v.kind = ResourceValue::Kind::Ident;
                v.text = lex_.Take().text;
                return v;
            case Tok::Symbol: break;
            case Tok::End: lex_.Fail("Value expected");
        }
        // A set is a comma-separated list of identifiers in brackets; [] gives an empty set.
        if (lex_.IsSymbol('[')) {
            lex_.Take();
            v.kind = ResourceValue::Kind::Set;
            while (!lex_.IsSymbol(']')) {
                v.names.push_back(lex_.ExpectIdent());
                if (lex_.IsSymbol(',')) lex_.Take();
                else if (!lex_.IsSymbol(']')) lex_.Fail("',' or ']' expected");
            }
            lex_.Take();
            return v;
        }
        // A list holds values with no separators between them and may contain nested lists.
        if (lex_.IsSymbol('(')) {
            lex_.Take();
            v.kind = ResourceValue::Kind::List;
            while (!lex_.IsSymbol(')')) {
                if (lex_.Peek().kind == Tok::End) lex_.Fail("')' expected");
                v.list.push_back(Value());
            }
            lex_.Take();
            return v;
        }
        // A collection holds items, each a run of properties up to end; an item cannot contain
        // nested nodes.
        if (lex_.IsSymbol('<')) {
            lex_.Take();
            v.kind = ResourceValue::Kind::Collection;
            while (!lex_.IsSymbol('>')) {
                if (!lex_.IsWord("item")) lex_.Fail("'item' expected");
                lex_.Take();
                std::vector<ResourceProperty> props;
                while (!lex_.IsWord("end")) {
                    if (lex_.Peek().kind == Tok::End) lex_.Fail("'end' expected");
                    props.push_back(Property());
                }
                lex_.Take();
                v.items.push_back(std::move(props));
            }
            lex_.Take();
            return v;
        }
        lex_.Fail("Invalid property value '" + t.text + "'");
    }

    Lexer lex_;
};

}  // namespace

ResourceNode ParseResource(std::string_view text) { return Parser(text).Root(); }

}  // namespace tv
