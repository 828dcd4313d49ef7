// TDocumentProvider: reading. Applying a change log is in DocumentResolver.cpp.

#include "DocumentProvider.h"

#include <unordered_map>

#include "ClientFragment.h"
#include "DocumentQuery.h"
#include "platform/data/DataPacket.h"
#include "platform/text/Strings.h"
#include "services/ClientSql.h"

namespace tv {

TDocumentProvider::TDocumentProvider(HubConnection& connection)
    : c_(connection), defs_(PacketFieldDefs(connection.Program())) {}

TDocumentProvider::~TDocumentProvider() = default;

Variant TDocumentProvider::DataRequest(const Variant& data) {
    ReadConditionRequest(data, c_.db().CodePage(), condition_, order_);
    queried_ = false;
    return Variant(true);
}

std::string TDocumentProvider::SelectList(const DocumentTableDef& t) const {
    std::string cols;
    for (const auto& c : t.columns) {
        if (!cols.empty()) cols += ", ";
        switch (c.source) {
            case ColumnSource::Stored: cols += t.table + "." + c.name; break;
            case ColumnSource::Sql: cols += TranslateClientSql(c.expression) + " AS " + c.name; break;
            case ColumnSource::Part:
            case ColumnSource::Lookup: cols += "NULL AS " + c.name; break;
        }
    }
    return cols;
}

void TDocumentProvider::FillLookedUp(const DocumentTableDef& t, Row& row) {
    auto& derived = derived_[&t];
    if (!derived.prepared) {
        derived.prepared = true;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const auto& c = t.columns[i];
            if (c.source != ColumnSource::Part && c.source != ColumnSource::Lookup) continue;
            int from = 0;
            while (from < static_cast<int>(t.columns.size()) && !SameText(t.columns[static_cast<std::size_t>(from)].name, c.from))
                ++from;
            derived.columns.push_back({static_cast<int>(i), from, {}, {}});
        }
    }
    for (auto& d : derived.columns) {
        const ProviderColumn& c = t.columns[static_cast<std::size_t>(d.at)];
        const Variant& v = row.at(static_cast<std::size_t>(d.from));
        Variant& out = row[static_cast<std::size_t>(d.at)];
        if (v.IsBlank()) continue;  // the select gave NULL already
        // Lines of a document mostly repeat their neighbour's values: the last answer is kept.
        if (v.IsStr() && d.lastFrom.IsStr() && v.RawString() == d.lastFrom.RawString()) {
            out = d.last;
            continue;
        }
        const std::string text = VarToStr(v);
        if (c.source == ColumnSource::Part) {
            const std::size_t start = static_cast<std::size_t>(c.start - 1);
            out = Variant(start < text.size() ? text.substr(start, static_cast<std::size_t>(c.length)) : std::string());
        } else {
            auto key = std::make_pair(&c, text);
            auto it = looked_.find(key);
            if (it == looked_.end()) {
                SqlRows r = c_.db().Query(c.lookup, {v});
                it = looked_.emplace(std::move(key), r.empty() ? Variant::Null() : r.rows[0][0]).first;
            }
            out = it->second;
        }
        d.lastFrom = v;
        d.last = out;
    }
}

void TDocumentProvider::RunQuery() {
    const DocumentTableDef& h = c_.Program().header;
    looked_.clear();  // names are read again for every query
    for (auto& [table, derived] : derived_)
        for (auto& d : derived.columns) d.lastFrom = d.last = Variant();
    ahead_ = {};
    rows_ = QueryDocuments(c_, SelectList(h), condition_, order_).rows;
    for (Row& r : rows_) FillLookedUp(h, r);
    cursor_ = 0;
    queried_ = true;
    c_.recordCount = static_cast<int>(rows_.size());
}

std::string TDocumentProvider::LineQuery(std::size_t from, std::size_t to, std::size_t padTo,
                                         const std::vector<int>& keyAt, SqlParams& params) const {
    const DocumentTableDef& body = c_.Program().body;
    bool joined = false;
    for (const auto& c : body.columns) joined = joined || c.source == ColumnSource::Sql;
    std::string sql = "SELECT " + SelectList(body) + " FROM $$" + body.table + " " + body.table +
                      (joined ? body.joins : std::string()) + " WHERE " +
                      LineCondition(body, rows_, from, to, keyAt, params, padTo) + " ORDER BY ";
    for (std::size_t i = 0; i < body.key.size(); ++i) sql += (i ? ", " : "") + body.table + "." + body.key[i];
    return sql;
}

std::string TDocumentProvider::NextPacket(int count) {
    const ProgramDef& p = c_.Program();
    const std::size_t end = count < 0 ? rows_.size() : std::min(rows_.size(), cursor_ + static_cast<std::size_t>(count));
    const std::size_t keyCount = p.header.key.size();
    std::vector<int> keyAt;
    for (const auto& k : p.header.key) keyAt.push_back(defs_.IndexOf(k));

    // The lines of every header of the packet in one statement, grouped by the header's key:
    // they come in key order, so each document's lines are one run of rows.
    SqlRows body;
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> lines;
    if (end > cursor_) {
        const TFieldDefs& lineDefs = defs_[defs_.IndexOf(p.body.nestedName)].ChildDefs();
        std::vector<int> lineKeyAt;
        for (std::size_t i = 0; i < keyCount; ++i) lineKeyAt.push_back(lineDefs.IndexOf(p.body.key[i]));
        // A full packet's statement is the same text every time.
        if (ahead_.rows && ahead_.from == cursor_ && ahead_.to == end) {
            body = ahead_.rows->Take();
        } else {
            SqlParams params;
            const std::string sql = LineQuery(cursor_, end, 0, keyAt, params);
            body = c_.db().QueryRepeated(sql, params);
        }
        ahead_ = {};
        auto sameDocument = [&](const Row& a, const Row& b) {
            for (std::size_t i = 0; i < keyCount; ++i) {
                const auto at = static_cast<std::size_t>(lineKeyAt[i]);
                if (!(a[at].IsStr() && b[at].IsStr() && a[at].RawString() == b[at].RawString()) &&
                    VarToStr(a[at]) != VarToStr(b[at]))
                    return false;
            }
            return true;
        };
        const std::size_t lineCount = body.rows.size();
        for (std::size_t n = 0, start = 0; n <= lineCount; ++n) {
            if (n < lineCount) FillLookedUp(p.body, body.rows[n]);
            if (n == start || (n < lineCount && sameDocument(body.rows[start], body.rows[n]))) continue;
            std::string key;
            for (std::size_t i = 0; i < keyCount; ++i)
                key += VarToStr(body.rows[start][static_cast<std::size_t>(lineKeyAt[i])]) + '\x01';
            lines[std::move(key)].emplace_back(start, n);
            start = n;
        }
        // The next packet of the same size is most likely asked for next: the database reads its
        // lines while this one is written and the client takes it in. A last, shorter packet
        // asks with a full one's text, so a connection does not keep a statement per length.
        if (count > 0 && end < rows_.size()) {
            SqlParams params;
            const std::size_t next = std::min(rows_.size(), end + static_cast<std::size_t>(count));
            const std::string sql = LineQuery(end, next, static_cast<std::size_t>(count), keyAt, params);
            ahead_ = {end, next, c_.db().SendRepeated(sql, params)};
        }
    }

    TPacketWriter w(defs_);
    const int nestedAt = defs_.IndexOf(p.body.nestedName);
    const std::size_t headerCols = p.header.columns.size();
    const std::size_t bodyCols = p.body.columns.size();
    for (; cursor_ < end; ++cursor_) {
        const Row& row = rows_[cursor_];
        w.BeginRow();
        // A new row starts all null.
        for (std::size_t i = 0; i < headerCols; ++i)
            if (!row[i].IsNull()) w.Set(static_cast<int>(i), row[i]);
        TPacketWriter& nested = w.Nested(nestedAt);
        std::string key;
        for (std::size_t i = 0; i < keyCount; ++i) key += VarToStr(row[static_cast<std::size_t>(keyAt[i])]) + '\x01';
        if (auto it = lines.find(key); it != lines.end())
            for (const auto& [first, last] : it->second)
                for (std::size_t n = first; n < last; ++n) {
                    const Row& line = body.rows[n];
                    nested.BeginRow();
                    for (std::size_t i = 0; i < bodyCols; ++i)
                        if (!line[i].IsNull()) nested.Set(static_cast<int>(i), line[i]);
                    nested.EndRow();
                }
        w.EndRow();
    }
    return w.Finish(cursor_ < rows_.size());
}

std::string TDocumentProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                          Variant&) {
    recsOut = 0;
    if ((options & grMetaData) || count == 0) return TPacketWriter(defs_).Finish(false);
    if ((options & grReset) || !queried_) RunQuery();
    const std::size_t before = cursor_;
    std::string packet = NextPacket(count);
    recsOut = static_cast<int>(cursor_ - before);
    return packet;
}

}  // namespace tv
