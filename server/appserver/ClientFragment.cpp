#include "ClientFragment.h"

#include "services/ClientSql.h"
#include "services/ServerSession.h"
#include "storage/SqlTokens.h"
#include "platform/text/Strings.h"
#include "platform/variant/Variant.h"

namespace tv {

namespace {

bool Unterminated(const SqlToken& t) {
    const std::string& s = t.text;
    switch (t.kind) {
        case SqlTokenKind::String: return s.size() < 2 || s.back() != '\'';
        case SqlTokenKind::QuotedName: return s.size() < 2 || s.back() != '"';
        case SqlTokenKind::BracketName: return s.back() != ']';
        case SqlTokenKind::Comment: return s.rfind("/*", 0) == 0 && (s.size() < 4 || s.compare(s.size() - 2, 2, "*/") != 0);
        default: return false;
    }
}

}  // namespace

std::string CheckedFragment(std::string_view fragment, std::string_view what) {
    int depth = 0;
    for (const SqlToken& t : TokenizeSql(fragment)) {
        if (Unterminated(t)) throw EServerError(std::string(what) + ": a literal, name or comment is not closed");
        if (t.kind == SqlTokenKind::Parameter) throw EServerError(std::string(what) + ": parameters are not allowed");
        if (t.kind != SqlTokenKind::Symbol) continue;
        if (t.text == ";") throw EServerError(std::string(what) + ": only one statement is allowed");
        if (t.text == "(") ++depth;
        if (t.text == ")" && --depth < 0) throw EServerError(std::string(what) + ": unbalanced parentheses");
    }
    if (depth != 0) throw EServerError(std::string(what) + ": unbalanced parentheses");
    return TranslateClientSql(fragment);
}

}  // namespace tv

namespace tv {

void ReadConditionRequest(const Variant& data, std::string& condition, std::string& order) {
    std::string c, o;
    if (data.IsArray()) {
        const int lo = data.LowBound(1), hi = data.HighBound(1);
        if (hi >= lo) c = VarToStr(data[lo]);
        if (hi >= lo + 1) o = VarToStr(data[lo + 1]);
    } else if (!data.IsBlank()) {
        c = VarToStr(data);
    }
    if (SameText(Trim(c), "All")) c.clear();
    // Refuse a broken fragment now, where the form expects failures, not at the next fetch.
    condition = Trim(c).empty() ? std::string() : CheckedFragment(c, "Condition");
    order = Trim(o).empty() ? std::string() : CheckedFragment(o, "Order");
}

}  // namespace tv
