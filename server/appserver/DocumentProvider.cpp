// TDocumentProvider: reading. Applying a change log is in DocumentResolver.cpp.

#include "DocumentProvider.h"

#include <unordered_map>

#include "ClientFragment.h"
#include "DocumentQuery.h"
#include "platform/automation/AfterAnswer.h"
#include "platform/data/DataPacket.h"
#include "platform/text/Strings.h"
#include "services/ClientSql.h"

namespace tv {

// NextPacket writes header column i to packet field i and reads the header keys of rows_ at their
// field indexes here, so these definitions list the header columns in the header table's column
// order.
TDocumentProvider::TDocumentProvider(HubConnection& connection)
    : c_(connection), defs_(PacketFieldDefs(connection.Program())) {}

TDocumentProvider::~TDocumentProvider() = default;

// This only stores the condition and order. Clearing queried_ makes the next GetRecords run the
// query again from the first header instead of continuing the old result.
Variant TDocumentProvider::DataRequest(const Variant& data) {
    ReadConditionRequest(data, c_.db().CodePage(), condition_, order_);
    queried_ = false;
    return Variant(true);
}

// Builds the column list in t.columns order, so position i of a result row is column i. Part and
// Lookup columns are only placeholders here: they are selected as NULL and filled in later by
// FillLookedUp or NextPacket.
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

// Built once per table on first use and kept in derived_, so the returned vector and each entry's
// lastFrom/last cache persist from packet to packet until RunQuery clears the cached answers.
std::vector<TDocumentProvider::Derived>& TDocumentProvider::DerivedOf(const DocumentTableDef& t) {
    auto& derived = derived_[&t];
    if (!derived.prepared) {
        derived.prepared = true;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const auto& c = t.columns[i];
            if (c.source != ColumnSource::Part && c.source != ColumnSource::Lookup) continue;
            // The source column is found by case-insensitive name; from is its index in t.columns,
            // and so also its position in a result row.
            int from = 0;
            while (from < static_cast<int>(t.columns.size()) && !SameText(t.columns[static_cast<std::size_t>(from)].name, c.from))
                ++from;
            derived.columns.push_back({static_cast<int>(i), from, {}, {}});
        }
    }
    return derived.columns;
}

// The returned reference is d.last, so it stays valid only until the next Derive on the same
// entry; callers copy it into the row or packet at once.
const Variant& TDocumentProvider::Derive(const ProviderColumn& c, Derived& d, const Variant& v) {
    // Lines of a document mostly repeat their neighbour's values: the last answer is kept.
    if (v.IsStr() && d.lastFrom.IsStr() && v.RawString() == d.lastFrom.RawString()) return d.last;
    const std::string text = VarToStr(v);
    Variant out;
    // Part: c.start is 1-based, so start 3 and length 2 on "AB12345" give substr(2, 2) = "12". A
    // start past the end gives an empty text, and substr shortens a length that runs past the end.
    if (c.source == ColumnSource::Part) {
        const std::size_t start = static_cast<std::size_t>(c.start - 1);
        out = Variant(start < text.size() ? text.substr(start, static_cast<std::size_t>(c.length)) : std::string());
    } else {
        // Lookup answers are cached in looked_ per column and source text for the whole query, so
        // each distinct value runs c.lookup once, with the value as its one parameter. The answer
        // is the first column of the first row, or null when no row comes back.
        auto key = std::make_pair(&c, text);
        auto it = looked_.find(key);
        if (it == looked_.end()) {
            SqlRows r = c_.db().Query(c.lookup, {v});
            it = looked_.emplace(std::move(key), r.empty() ? Variant::Null() : r.rows[0][0]).first;
        }
        out = it->second;
    }
    d.lastFrom = v;
    d.last = std::move(out);
    return d.last;
}

// Fills the derived columns of one header row in place; a blank source leaves the NULL that the
// select put there.
void TDocumentProvider::FillLookedUp(const DocumentTableDef& t, Row& row) {
    for (auto& d : DerivedOf(t)) {
        const Variant& v = row.at(static_cast<std::size_t>(d.from));
        if (v.IsBlank()) continue;  // the select gave NULL already
        row[static_cast<std::size_t>(d.at)] = Derive(t.columns[static_cast<std::size_t>(d.at)], d, v);
    }
}

namespace {

// A key value as text, the same as VarToStr gives for the value boxed.
void AppendKeyText(std::string& out, const SqlValue& v) {
    // Texts are appended as they are, without boxing them; other kinds go through VarToStr. This
    // way a line's key text matches the header key text that NextPacket builds with VarToStr.
    if (v.kind == SqlValue::Text)
        out += v.text;
    else
        out += VarToStr(v.ToVariant());
}

// Writes one line value into the nested packet straight from the database's result view; only the
// Other kind is already held as a Variant.
void WriteValue(TPacketWriter& w, int field, const SqlValue& v) {
    switch (v.kind) {
        case SqlValue::Null: break;  // a new row starts all null
        case SqlValue::Int: w.SetInt(field, v.i); break;
        case SqlValue::Float: w.SetFloat(field, v.f); break;
        case SqlValue::Text: w.SetText(field, v.text); break;
        case SqlValue::Other: w.Set(field, *v.other); break;
    }
}

}  // namespace

// Starts a fresh result: each derived column's last answer is dropped along with the lookup cache,
// so values changed in the database since the last query are read again.
void TDocumentProvider::RunQuery() {
    const DocumentTableDef& h = c_.Program().header;
    looked_.clear();  // names are read again for every query
    for (auto& [table, derived] : derived_)
        for (auto& d : derived.columns) d.lastFrom = d.last = Variant();
    // Lines sent ahead belong to the previous result's rows and would not match the new ones.
    ahead_ = {};
    rows_ = QueryDocuments(c_, SelectList(h), condition_, order_).rows;
    for (Row& r : rows_) FillLookedUp(h, r);
    cursor_ = 0;
    queried_ = true;
    // recordCount gives the connection the number of headers found, before any packet is sent.
    c_.recordCount = static_cast<int>(rows_.size());
}

// The body's joins are added only when some body column is an SQL expression, since only those can
// name joined tables. Ordering by the body key makes each header's lines one run in NextPacket's
// grouping.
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
    // A negative count means all remaining headers; otherwise the packet stops count headers on or
    // at the end of rows_. E.g. 250 headers, cursor 200 and count 100 give end 250.
    const std::size_t end = count < 0 ? rows_.size() : std::min(rows_.size(), cursor_ + static_cast<std::size_t>(count));
    const std::size_t keyCount = p.header.key.size();
    std::vector<int> keyAt;
    // The positions of the header key fields in the packet, used to read the keys from rows_ both
    // here and in LineCondition.
    for (const auto& k : p.header.key) keyAt.push_back(defs_.IndexOf(k));

    // The lines of every header of the packet in one statement, grouped by the header's key:
    // they come in key order, so each document's lines are one run of rows. They are read where
    // the database left them and written into the packet once.
    std::unique_ptr<SqlResultView> body;
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> lines;
    if (end > cursor_) {
        // The positions of the first keyCount body keys in the line field definitions. The body
        // key's first columns carry the header's key by position, and the result view is read at
        // these same positions.
        const TFieldDefs& lineDefs = defs_[defs_.IndexOf(p.body.nestedName)].ChildDefs();
        std::vector<std::size_t> lineKeyAt;
        for (std::size_t i = 0; i < keyCount; ++i)
            lineKeyAt.push_back(static_cast<std::size_t>(lineDefs.IndexOf(p.body.key[i])));
        // A full packet's statement is the same text every time.
        if (ahead_.rows && ahead_.from == cursor_ && ahead_.to == end) {
            // This is used only when the statement sent ahead covers exactly [cursor_, end). Any
            // other range, e.g. after a change of count, is read with a fresh statement below.
            body = ahead_.rows->TakeView();
        } else {
            SqlParams params;
            const std::string sql = LineQuery(cursor_, end, 0, keyAt, params);
            body = c_.db().QueryRepeatedView(sql, params);
        }
        // Cleared whether it was used or not, so a leftover statement for another range is never
        // taken by a later packet.
        ahead_ = {};
        const std::size_t lineCount = body->RowCount();
        std::string key, runKey;
        // Splits the lines into runs of equal header key. E.g. keys A, A, B give lines[A] = {(0,
        // 2)} when the B line at 2 closes the first run, and lines[B] = {(2, 3)} at the last line.
        // A key that comes back after another key gets a second run in its vector.
        for (std::size_t n = 0, start = 0; n < lineCount; ++n) {
            key.clear();
            for (std::size_t at : lineKeyAt) {
                AppendKeyText(key, body->Value(n, at));
                key += '\x01';
            }
            if (n > start && key != runKey) {
                lines[runKey].emplace_back(start, n);
                start = n;
            }
            // At a run's first line the new key becomes runKey; swapping avoids a copy, and key is
            // cleared before the next line anyway.
            if (n == start) runKey.swap(key);
            if (n + 1 == lineCount) lines[runKey].emplace_back(start, lineCount);
        }
        // The next packet of the same size is most likely asked for next: the database reads its
        // lines while this one is written and the client takes it in. A last, shorter packet
        // asks with a full one's text, so a connection does not keep a statement per length.
        if (count > 0 && end < rows_.size()) {
            // padTo = count pads a shorter last range to a full packet's parameter count, so the
            // text is the same as a full packet's. The sent statement is kept in ahead_ with its
            // header range.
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
    // The body's derived entries keep their last answer from line to line and packet to packet
    // until the next RunQuery.
    std::vector<Derived>& derived = DerivedOf(p.body);
    for (; cursor_ < end; ++cursor_) {
        const Row& row = rows_[cursor_];
        w.BeginRow();
        // A new row starts all null.
        for (std::size_t i = 0; i < headerCols; ++i)
            if (!row[i].IsNull()) w.Set(static_cast<int>(i), row[i]);
        TPacketWriter& nested = w.Nested(nestedAt);
        std::string key;
        // The header's key text is built like the line key text, with the same separator after
        // each part, so the lookup in lines finds this header's runs. A header with no lines gets
        // an empty nested set.
        for (std::size_t i = 0; i < keyCount; ++i) key += VarToStr(row[static_cast<std::size_t>(keyAt[i])]) + '\x01';
        if (auto it = lines.find(key); it != lines.end())
            for (const auto& [first, last] : it->second)
                for (std::size_t n = first; n < last; ++n) {
                    nested.BeginRow();
                    // Derived columns are selected as NULL and filled in from their source.
                    for (std::size_t i = 0; i < bodyCols; ++i) WriteValue(nested, static_cast<int>(i), body->Value(n, i));
                    for (Derived& d : derived) {
                        const SqlValue from = body->Value(n, static_cast<std::size_t>(d.from));
                        // A null source leaves the derived column null, as the line starts all
                        // null.
                        if (from.kind == SqlValue::Null) continue;
                        // A text source equal to the last one reuses the cached answer without
                        // converting the value to a Variant; any other value goes through Derive,
                        // which has its own cache.
                        const Variant& v =
                            from.kind == SqlValue::Text && d.lastFrom.IsStr() && d.lastFrom.RawString() == from.text
                                ? d.last
                                : Derive(p.body.columns[static_cast<std::size_t>(d.at)], d, from.ToVariant());
                        if (!v.IsNull()) nested.Set(d.at, v);
                    }
                    nested.EndRow();
                }
        w.EndRow();
    }
    return w.Finish(cursor_ < rows_.size());
}

std::string TDocumentProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                          Variant&) {
    // recsOut stays zero on every path that sends no rows.
    recsOut = 0;
    // For metadata or a count of 0, the answer is a packet of field definitions with no rows, and
    // the cursor does not move.
    if ((options & grMetaData) || count == 0) return TPacketWriter(defs_).Finish(false);
    const bool reset = (options & grReset) || !queried_;
    std::size_t before = cursor_;
    std::string packet;
    // A packet built ahead is handed out only for the same count and only when the connection
    // wrote nothing since it was built, because a write could change the rows or lines it holds.
    if (!reset && prepared_ && prepared_->count == count && prepared_->writes == c_.db().WriteCount()) {
        before = prepared_->from;
        packet = std::move(prepared_->packet);
        prepared_.reset();
    } else {
        // Any packet built ahead is given back first, which rewinds the cursor to where that
        // packet started, so the packet built here starts at the right header.
        DropPrepared();
        if (reset) RunQuery();
        before = cursor_;
        packet = NextPacket(count);
    }
    // The number of headers in the packet handed out. For a prepared packet, before is where that
    // packet started.
    recsOut = static_cast<int>(cursor_ - before);
    // This happens only in packet mode with headers left: the next packet is built after this
    // answer has gone out.
    if (count > 0 && cursor_ < rows_.size()) AfterAnswer::Post([this, count] { PrepareNext(count); });
    return packet;
}

void TDocumentProvider::PrepareNext(int count) {
    // Nothing is done when a packet is already waiting, when DataRequest reset the query, or when
    // every header has been sent.
    if (prepared_ || !queried_ || cursor_ >= rows_.size()) return;
    const std::size_t from = cursor_;
    try {
        // NextPacket moves the cursor past the prepared headers; from records where to rewind to.
        std::string packet = NextPacket(count);
        prepared_ = Prepared{count, from, c_.db().WriteCount(), std::move(packet)};
    } catch (const std::exception&) {
        // The client's own request meets the failure, if it still happens then.
        cursor_ = from;
        ahead_ = {};
    }
}

// Gives back the prepared packet: the cursor returns to its first header, and the lines sent ahead
// for the packet after it are dropped, since that packet no longer comes next.
void TDocumentProvider::DropPrepared() {
    if (!prepared_) return;
    cursor_ = prepared_->from;
    prepared_.reset();
    ahead_ = {};
}

}  // namespace tv
