/*
 * Keeps the message centre's list. Messages are picked up from the host server or added directly,
 * and each is scanned for an embedded document link. PickUp asks the server for rows, strips the
 * pager's prefix and passes each text to Add. Add stamps the message with the local time, runs
 * ParseLink and appends it. A message whose link parses carries company, program and document key;
 * any other keeps its whole text as the caption, and OnChange fires after every single addition.
 */
#include "MessageCentre.h"

#include "platform/text/DateTime.h"
#include "platform/variant/Variant.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// The sender escapes <, >, & in the caption and ", <, > in the address as entities.
std::string Unescape(std::string s) {
    // Each '&' is matched once and the scan moves past the replacement, so "&amp;lt;" becomes
    // "&lt;", not "<".
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#34;", "\""}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [from, to] : entities) {
                const std::size_t n = std::char_traits<char>::length(from);
                if (s.compare(i, n, from) == 0) {
                    out += to;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

// A caption with paragraphs and fonts (the pager's messages) as one line: each tag is a blank.
std::string PlainText(const std::string& s) {
    std::string out;
    bool inTag = false;
    for (char c : s) {
        if (c == '<') inTag = true;
        else if (c == '>' && inTag) inTag = false, c = ' ';
        if (inTag) continue;
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

bool TMessageCentre::ParseLink(const std::string& text, TCentreMessage& into) {
    const std::string upper = UpperCase(text);
    const std::size_t open = upper.find("<A HREF=\"");
    if (open == std::string::npos) return false;
    // 9 is the length of the matched tag opening, so start is the first character of the address.
    const std::size_t start = open + 9;
    const std::size_t quote = text.find('"', start);
    if (quote == std::string::npos) return false;
    const std::size_t tagEnd = text.find('>', quote);
    // Searching the upper-case copy lets the opening and closing tags match in any case. The
    // scheme check below is case-sensitive.
    const std::size_t close = upper.find("</A>", tagEnd == std::string::npos ? quote : tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) return false;
    const std::string address = Unescape(text.substr(start, quote - start));
    const std::string scheme = "ardx://Tarvo/";
    if (address.compare(0, scheme.size(), scheme) != 0) return false;
    // <company>/<program>/query/<key>: the key may itself hold "/", so it is the rest.
    const std::string rest = address.substr(scheme.size());
    const std::size_t a = rest.find('/');
    const std::size_t b = a == std::string::npos ? a : rest.find('/', a + 1);
    // Example: a rest of "C1/P2/query/K/9" gives company C1, program P2 and key K/9.
    if (b == std::string::npos || rest.compare(b, 7, "/query/") != 0) return false;
    into.company = rest.substr(0, a);
    into.program = rest.substr(a + 1, b - a - 1);
    into.documentKey = rest.substr(b + 7);
    // Tags are flattened before entities are decoded, so an escaped "&lt;" in the caption stays
    // text and is not taken for a tag.
    into.caption = Unescape(PlainText(text.substr(tagEnd + 1, close - tagEnd - 1)));
    // The fields are already written when this returns false; Add clears them in that case.
    return !into.company.empty() && !into.program.empty();
}

std::size_t TMessageCentre::PickUp(const Variant& server) {
    // lastKept_ is the highest row id taken so far and never decreases. Rows skipped below for
    // having fewer than four columns do not advance it.
    const Variant rows = server.Call("CentreMessages", {Variant(lastKept_)});
    if (!rows.IsArray()) return 0;
    std::size_t n = 0;
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant& row = rows[i];
        if (!row.IsArray() || row.ElementCount() < 4) continue;
        const int lo = row.LowBound(1);
        lastKept_ = std::max(lastKept_, row[lo].AsInteger());
        // The pager's text: "ARDX:" program name "$$" then the link.
        std::string text = row[lo + 3].IsBlank() ? std::string() : VarToStr(row[lo + 3]);
        if (const auto at = text.find("$$"); text.rfind("ARDX:", 0) == 0 && at != std::string::npos) text = text.substr(at + 2);
        // The sender comes from column 1 and the text from column 3; column 2 is not read.
        Add(row[lo + 1].IsBlank() ? std::string() : VarToStr(row[lo + 1]), text);
        ++n;
    }
    return n;
}

std::size_t TMessageCentre::Add(const std::string& sender, const std::string& text) {
    TCentreMessage m;
    m.received = FormatDateTime("yyyy/mm/dd hh:nn:ss", Now());
    m.sender = sender;
    m.text = text;
    if (!ParseLink(text, m)) {
        // ParseLink may have filled these before its final check failed, so they are cleared to
        // leave a non-link message without a target.
        m.company.clear();
        m.program.clear();
        m.documentKey.clear();
        m.caption = text;
    }
    messages_.push_back(std::move(m));
    if (OnChange) OnChange();
    // The returned index stays valid because messages are only appended here.
    return messages_.size() - 1;
}

}  // namespace tv
