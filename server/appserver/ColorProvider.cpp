/*
 * Computes colour texts for a program's documents from the colour rule document of ADMNH and sends
 * them to the form as packets. LoadRules turns each enabled, plainly named component into a CASE
 * expression and builds the packet fields: header key, head rules, and a nested data set of body
 * key and body rules. DataRequest keeps a checked condition and order; GetRecords loads the rules
 * when needed, runs the header query on first use or reset, then NextPacket sends rows from a
 * cursor with each document's body lines nested. Saving is refused.
 */
#include "ColorProvider.h"

#include <pugixml.hpp>

#include <cctype>
#include <unordered_map>

#include "ClientFragment.h"
#include "DocumentQuery.h"
#include "platform/data/DataPacket.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "services/ClientSql.h"

namespace tv {

namespace {

// Field size of each colour text column in the packet.
constexpr int kColorTextSize = 255;

// Colours are numbers; anything else in the document is left out rather than pasted into SQL.
std::string ColourItem(const char* name, const char* value) {
    // Only integer values are kept: " 12 " gives "colorx=12", "red" gives nothing.
    std::int64_t n = 0;
    if (!TryStrToInt64(Trim(value), n)) return {};
    return std::string(name) + "=" + std::to_string(n);
}

std::string ColourText(const pugi::xml_node& cond) {
    std::string text = ColourItem("bkcolor", cond.attribute("bkcolor").value());
    const std::string fore = ColourItem("colorx", cond.attribute("colorx").value());
    // Items are joined by ";": bkcolor="255" and bold="Y" give "bkcolor=255;bold=Y".
    if (!fore.empty()) text += (text.empty() ? "" : ";") + fore;
    for (const char* style : {"bold", "italic"})
        if (SameText(cond.attribute(style).value(), "Y")) text += std::string(text.empty() ? "" : ";") + style + "=Y";
    return text;
}

}  // namespace

TColorProvider::TColorProvider(HubConnection& connection) : c_(connection) {}

void TColorProvider::LoadRules() {
    const ProgramDef& p = c_.Program();
    std::string xml;
    {
        // The document is read in UTF-8, the encoding pugixml parses here.
        CodePageScope utf8(c_.db(), kUtf8CodePage);
        SqlRows r = c_.db().Query(
            "SELECT NH003 FROM $$ADMNH WHERE NH001 = ? AND (NH002 = ? OR NH002 = '' OR NH002 IS NULL)"
            " ORDER BY NH002 DESC",
            {p.program, c_.Session().user});
        // Only the first row of the NH002 descending order is used.
        if (!r.empty() && !r.rows[0][0].IsNull()) xml = r.rows[0][0].AsString();
    }
    head_.clear();
    body_.clear();
    pugi::xml_document doc;
    // No document means no rules and no error.
    if (!xml.empty() && !doc.load_string(xml.c_str()))
        throw EServerError("The colour rule document of " + p.program + " is not well-formed");
    for (const char* section : {"head", "body"}) {
        auto& rules = std::string(section) == "head" ? head_ : body_;
        const std::string path = std::string("//colormanager/") + section + "/component[@enable='Y']";
        for (const auto& hit : doc.select_nodes(path.c_str())) {
            const pugi::xml_node comp = hit.node();
            const std::string name = comp.attribute("name").value();
            bool known = name.empty();
            for (const Rule& r : rules) known = known || SameText(r.name, name);
            bool plain = !name.empty();
            for (char ch : name) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
            // The name is pasted into SQL as a column alias, so it must be letters, digits and
            // underscores, and a repeat of an earlier name is skipped.
            if (known || !plain) continue;  // a field name must be a plain name, and unique
            std::string cases;
            for (const pugi::xml_node cond : comp.children("condition")) {
                const std::string value = FromUtf8(cond.attribute("value").value(), c_.Session().codePage);
                if (Trim(value).empty()) continue;
                // Each non-blank condition becomes WHEN (fragment) THEN 'text'; CASE takes the
                // first that matches, and the newlines keep the fragment apart from the
                // surrounding words.
                cases += " WHEN (\n" + CheckedFragment(value, "Colour condition", c_.db().CodePage()) + "\n) THEN " +
                         QuotedStr(ColourText(cond));
            }
            // A component without usable conditions gives the constant '' column.
            rules.push_back({name, cases.empty() ? std::string("''") : "CASE" + cases + " ELSE '' END"});
        }
    }
    defs_.Clear();
    for (const auto& k : p.header.key) defs_.Add(k, ftString, p.header.Find(k)->size);
    for (const Rule& r : head_) defs_.Add(r.name, ftString, kColorTextSize);
    // Nested data set holding each document's body lines: body key fields, then one column per
    // body rule.
    TFieldDef& nested = defs_.Add("qryBodyColor", ftDataSet);
    for (const auto& k : p.body.key) nested.ChildDefs().Add(k, ftString, p.body.Find(k)->size);
    for (const Rule& r : body_) nested.ChildDefs().Add(r.name, ftString, kColorTextSize);
    loaded_ = true;
}

Variant TColorProvider::DataRequest(const Variant& data) {
    ReadConditionRequest(data, c_.db().CodePage(), condition_, order_);
    // Clearing queried_ makes the next GetRecords run the query with the new condition.
    queried_ = false;
    return Variant(true);
}

void TColorProvider::RunQuery() {
    const DocumentTableDef& h = c_.Program().header;
    std::string select;
    for (const auto& k : h.key) select += (select.empty() ? "" : ", ") + h.table + "." + k;
    for (const Rule& r : head_) select += ", " + r.cases + " AS " + r.name;
    rows_ = QueryDocuments(c_, select, condition_, order_).rows;
    cursor_ = 0;
    queried_ = true;
}

std::string TColorProvider::NextPacket(int count) {
    const ProgramDef& p = c_.Program();
    // A negative count takes every remaining row; 100 rows, cursor 40 and count 25 give end 65.
    const std::size_t end = count < 0 ? rows_.size() : std::min(rows_.size(), cursor_ + static_cast<std::size_t>(count));
    const std::size_t keyCount = p.header.key.size();
    std::unordered_map<std::string, std::vector<std::vector<Variant>>> lines;
    // Body lines are queried only for a packet that has rows and when body rules exist.
    if (end > cursor_ && !body_.empty()) {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < p.body.key.size(); ++i) sql += (i ? ", " : "") + p.body.table + "." + p.body.key[i];
        for (const Rule& r : body_) sql += ", " + r.cases + " AS " + r.name;
        std::vector<int> keyAt;
        // The header key fields lead each header row, at columns 0 up to keyCount - 1.
        for (std::size_t i = 0; i < keyCount; ++i) keyAt.push_back(static_cast<int>(i));
        SqlParams params;
        // LineCondition restricts the lines to the documents of rows cursor_ to end.
        sql += " FROM $$" + p.body.table + " " + p.body.table + p.body.joins + " WHERE " +
               LineCondition(p.body, rows_, cursor_, end, keyAt, params);
        for (auto& line : c_.db().QueryLimited(sql, params, ClientReadLimits()).rows) {
            std::string key;
            // The first keyCount body columns are taken as the document key; the '\x01' separator
            // keeps "A","BC" apart from "AB","C".
            for (std::size_t i = 0; i < keyCount; ++i) key += VarToStr(line[i]) + '\x01';
            lines[key].push_back(std::move(line));
        }
    }
    TPacketWriter w(defs_);
    const int nested = defs_.IndexOf("qryBodyColor");
    for (; cursor_ < end; ++cursor_) {
        const auto& row = rows_[cursor_];
        w.BeginRow();
        // Row columns follow the field order built in LoadRules: key fields, then head rules.
        for (std::size_t i = 0; i < row.size(); ++i) w.Set(static_cast<int>(i), row[i]);
        TPacketWriter& body = w.Nested(nested);
        std::string key;
        for (std::size_t i = 0; i < keyCount; ++i) key += VarToStr(row[i]) + '\x01';
        if (auto it = lines.find(key); it != lines.end())
            for (const auto& line : it->second) {
                body.BeginRow();
                for (std::size_t i = 0; i < line.size(); ++i) body.Set(static_cast<int>(i), line[i]);
                body.EndRow();
            }
        w.EndRow();
    }
    // Finish is told whether rows remain for a later call.
    return w.Finish(cursor_ < rows_.size());
}

std::string TColorProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                       Variant&) {
    recsOut = 0;
    if (!loaded_ || (options & grReset)) LoadRules();
    // Metadata requests and a count of 0 get the field layout only, without a query.
    if ((options & grMetaData) || count == 0) return TPacketWriter(defs_).Finish(false);
    if ((options & grReset) || !queried_) RunQuery();
    const std::size_t before = cursor_;
    std::string packet = NextPacket(count);
    recsOut = static_cast<int>(cursor_ - before);
    return packet;
}

void TColorProvider::ApplyRecord(const TDeltaRecord&) {
    throw EUpdateError("Colour texts are computed by the server and cannot be saved", kErrApplyFailed);
}

}  // namespace tv
