/*
 * Serves its rows as packets and applies deltas to them in place. Rows form a tree: each Row holds
 * its values in definition order and, for each nested data-set field index, its own line rows.
 * GetRecords moves a cursor over the top-level rows. BeginApply snapshots all rows so
 * RollbackApply can restore them. Each delta record is located by walking up its parents to the
 * line list that holds it and matching key fields there.
 */
#include "platform/data/MemoryProvider.h"

#include "platform/data/DataPacket.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

TMemoryProvider::TMemoryProvider(TFieldDefs defs, std::vector<std::string> keyFields)
    : defs_(std::move(defs)), keys_(std::move(keyFields)) {}

void TMemoryProvider::SetLineKeys(const std::string& nestedField, std::vector<std::string> keys) {
    // Stored under the upper-cased name, which is how LinesOf looks it up, so the case of the
    // nested field name does not matter.
    lineKeys_[UpperCase(nestedField)] = std::move(keys);
}

TMemoryProvider::Row& TMemoryProvider::AddRow(std::vector<Variant> values) {
    // Pads a short value list with default variants and cuts a long one, so every row has exactly
    // one value per definition.
    values.resize(static_cast<std::size_t>(defs_.Count()));
    rows_.push_back(Row{std::move(values), {}});
    // The reference is into rows_, so a later AddRow may invalidate it.
    return rows_.back();
}

void TMemoryProvider::WriteRow(TPacketWriter& w, const TFieldDefs& defs, const Row& row) const {
    w.BeginRow();
    for (int f = 0; f < defs.Count(); ++f) {
        // Nested fields carry no value; their lines are written recursively into the nested writer
        // with the child definitions.
        if (defs[f].DataType == ftDataSet) {
            TPacketWriter& lines = w.Nested(f);
            auto it = row.lines.find(f);
            if (it != row.lines.end())
                for (const Row& line : it->second) WriteRow(lines, defs[f].ChildDefs(), line);
        } else if (static_cast<std::size_t>(f) < row.values.size()) {
            w.Set(f, row.values[static_cast<std::size_t>(f)]);
        }
    }
    w.EndRow();
}

std::string TMemoryProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                        Variant&) {
    if (options & grReset) cursor_ = 0;
    TPacketWriter w(defs_);
    recsOut = 0;
    // Metadata-only requests and a count of 0 write no rows and leave the cursor where it is.
    if (!(options & grMetaData) && count != 0) {
        // A negative count means all remaining rows. With 5 rows, the cursor at 3 and count 4, end
        // is 5, so two rows are written and recsOut is 2.
        const std::size_t end = count < 0 ? rows_.size() : std::min(rows_.size(), cursor_ + static_cast<std::size_t>(count));
        for (; cursor_ < end; ++cursor_, ++recsOut) WriteRow(w, defs_, rows_[cursor_]);
    }
    // Tells the packet whether rows remain after the cursor; in the example above none do.
    return w.Finish(cursor_ < rows_.size());
}

Variant TMemoryProvider::DataRequest(const Variant& data) {
    lastRequest_ = data;
    return Variant(true);
}

void TMemoryProvider::BeginApply(Variant&) {
    // A full copy, lines included, taken before any record is applied.
    saved_ = rows_;
    applyCount_ = 0;
}

void TMemoryProvider::CommitApply() { saved_.clear(); }

void TMemoryProvider::RollbackApply() {
    rows_ = saved_;
    saved_.clear();
}

TMemoryProvider::Row* TMemoryProvider::Find(std::vector<Row>& rows, const TFieldDefs& defs,
                                            const std::vector<std::string>& keys, const TDeltaRecord& r, bool useNew) {
    // A row matches when every key field is equal, two blank values counting as equal; with an
    // empty key list the first row matches.
    for (Row& row : rows) {
        bool match = true;
        for (const std::string& k : keys) {
            const int f = defs.IndexOf(k);
            const Variant want = useNew ? r.NewValue(f) : r.OldValue(f);
            if (!(row.values[static_cast<std::size_t>(f)] == want) &&
                !(row.values[static_cast<std::size_t>(f)].IsBlank() && want.IsBlank()))
                match = false;
        }
        if (match) return &row;
    }
    return nullptr;
}

std::vector<TMemoryProvider::Row>* TMemoryProvider::LinesOf(const TDeltaRecord& r, bool useNew,
                                                              const TFieldDefs** defs,
                                                              const std::vector<std::string>** keys) {
    // Top-level records use the provider's own rows, definitions and keys.
    if (!r.Parent()) {
        *defs = &defs_;
        *keys = &keys_;
        return &rows_;
    }
    const TFieldDefs* pdefs;
    const std::vector<std::string>* pkeys;
    // A master is found by the values it has now (it may have been inserted in this delta).
    std::vector<Row>* siblings = LinesOf(*r.Parent(), true, &pdefs, &pkeys);
    if (!siblings) return nullptr;
    const TDeltaRecord& parent = *r.Parent();
    // The master is matched by new values when its delta inserted or modified it, and by original
    // values otherwise.
    Row* master = Find(*siblings, *pdefs, *pkeys, parent, parent.Kind() == TDeltaKind::Insert || parent.Kind() == TDeltaKind::Modify);
    if (!master) return nullptr;
    // The last path step gives the nested field's index among the master's definitions, which
    // selects both the child definitions and the line list.
    const int field = r.Path().back().first;
    *defs = &(*pdefs)[field].ChildDefs();
    auto it = lineKeys_.find(UpperCase((*pdefs)[field].Name));
    static const std::vector<std::string> kNoKeys;
    *keys = it == lineKeys_.end() ? &kNoKeys : &it->second;
    (void)useNew;
    // The map's operator[] creates an empty line list when the master has none yet, so inserted
    // lines have a place to go.
    return &master->lines[field];
}

void TMemoryProvider::ApplyRecord(const TDeltaRecord& r) {
    // Counted before OnApply, so a record that OnApply refuses still counts.
    ++applyCount_;
    if (OnApply) OnApply(r);
    const TFieldDefs* defs;
    const std::vector<std::string>* keys;
    std::vector<Row>* rows = LinesOf(r, false, &defs, &keys);
    // A record whose master cannot be found fails with kErrRecordNotFound before its kind is
    // looked at.
    if (!rows) throw EUpdateError("Master record not found", kErrRecordNotFound);
    switch (r.Kind()) {
        case TDeltaKind::Insert: {
            // The duplicate check runs only when keys exist; the new row takes every new value and
            // starts with no lines.
            if (!keys->empty() && Find(*rows, *defs, *keys, r, true))
                throw EUpdateError(DataMsg::KeyViolation, kErrKeyViolation);
            Row row;
            for (int f = 0; f < defs->Count(); ++f) row.values.push_back(r.NewValue(f));
            rows->push_back(std::move(row));
            break;
        }
        case TDeltaKind::Modify:
        case TDeltaKind::Delete: {
            // Located by its original key values; without keys this is the first row, which must
            // then pass the value check below.
            Row* row = Find(*rows, *defs, *keys, r, false);
            if (!row) throw EUpdateError("Record not found or changed by another user", kErrRecordNotFound);
            // Every non-nested column must still hold what the client originally read, blanks
            // counting as equal; otherwise the update fails and names the first differing field.
            for (int f = 0; f < defs->Count(); ++f) {
                if ((*defs)[f].DataType == ftDataSet) continue;
                const Variant& have = row->values[static_cast<std::size_t>(f)];
                const Variant old = r.OldValue(f);
                if (!(have == old) && !(have.IsBlank() && old.IsBlank()))
                    throw EUpdateError("Record changed by another user", kErrRecordChanged, (*defs)[f].Name);
            }
            if (r.Kind() == TDeltaKind::Delete) {
                // The pointer difference gives the row's index for erase.
                rows->erase(rows->begin() + (row - rows->data()));
            } else {
                for (int f = 0; f < defs->Count(); ++f)
                    if (r.Changed(f)) row->values[static_cast<std::size_t>(f)] = r.NewValue(f);
            }
            break;
        }
        case TDeltaKind::None: break;
    }
}

bool TMemoryProvider::CurrentValues(const TDeltaRecord& r, std::vector<Variant>& values) {
    const TFieldDefs* defs;
    const std::vector<std::string>* keys;
    std::vector<Row>* rows = LinesOf(r, false, &defs, &keys);
    // Without keys a row cannot be identified, so no current values are offered.
    if (!rows || keys->empty()) return false;
    // Inserted records are sought by their new key values, all others by their original ones.
    Row* row = Find(*rows, *defs, *keys, r, r.Kind() == TDeltaKind::Insert);
    if (!row) return false;
    values = row->values;
    return true;
}

}  // namespace tv
