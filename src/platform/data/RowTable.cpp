/*
 * Keeps one level's records as arena pointers indexed by RowId, with a status byte per row, the
 * live order, and a change log keyed by row whose first-entry sequence is kept in changeOrder_.
 * Load fills rows without logging or notifying. Insert, Modify and Remove copy records into the
 * store's arena, log the change when logChanges is set, and notify the observers. CancelUpdates,
 * MergeChangeLog, RevertRow and MergeRow settle the log, and the whole-table calls recurse into
 * the nested tables reached through a row's data-set slots. Observers are always called over a
 * copy of the list, so one that detaches during its callback does not break the loop.
 */
#include "platform/data/RowTable.h"

#include <algorithm>

#include "platform/data/DataStore.h"

namespace tv::dataimpl {

RowTable::RowTable(DataStore& store, const StoreLevel& level) : store_(store), level_(level) {}

RowTable::~RowTable() {
    for (auto* o : std::vector<TableObserver*>(observers_)) o->TableDestroyed(*this);
}

const RecordLayout& RowTable::Layout() const { return level_.layout; }

// With no log entry the record is its own original. A logged row with no saved original falls back
// to its current record.
const std::uint8_t* RowTable::Original(RowId row) const {
    auto it = changes_.find(row);
    if (it == changes_.end()) return recs_[row];
    if (Status(row) == RowStatus::Inserted) return nullptr;
    return it->second.orig ? it->second.orig : recs_[row];
}

// This is a linear scan of the order, so it costs one pass over the live rows per call.
std::size_t RowTable::PositionOf(RowId row) const {
    auto it = std::find(order_.begin(), order_.end(), row);
    return it == order_.end() ? SIZE_MAX : static_cast<std::size_t>(it - order_.begin());
}

// Ids are dense: each new row takes the next index of recs_, so RowCapacity also counts Dead rows.
// The pointer is kept as given, not copied into the arena.
RowId RowTable::Load(const std::uint8_t* rec) {
    const RowId id = static_cast<RowId>(recs_.size());
    recs_.push_back(rec);
    status_.push_back(static_cast<std::uint8_t>(RowStatus::Unmodified));
    order_.push_back(id);
    return id;
}

void RowTable::LoadDone() { NotifyReset(); }

// Only a row's first change since it last left the log adds an entry. logged holds that entry's
// index, so Current can tell it apart from stale ones.
void RowTable::Log(RowId row) {
    if (changes_.find(row) == changes_.end()) {
        Change c;
        c.logged = changeOrder_.size();
        changes_.emplace(row, c);
        changeOrder_.push_back(row);
    }
}

// Stale entries stay in changeOrder_, and Current skips them; the order is dropped only once no
// row is logged.
void RowTable::Forget(RowId row) {
    changes_.erase(row);
    if (changes_.empty()) changeOrder_.clear();
}

bool RowTable::Current(std::size_t at) const {
    // A row that left the log and was changed again has an older entry in the order too.
    auto c = changes_.find(changeOrder_[at]);
    // Example: row 5 is logged at index 0, forgotten, then logged again at index 3. changeOrder_
    // holds 5 at both indexes, and only index 3 equals logged.
    return c != changes_.end() && c->second.logged == at;
}

// An orderPos past the end appends. With logChanges off, the row behaves as if loaded: it is
// Unmodified and not logged.
RowId RowTable::Insert(const std::vector<std::uint8_t>& rec, std::size_t orderPos) {
    const RowId id = static_cast<RowId>(recs_.size());
    recs_.push_back(store_.Arena().Store(rec.data(), rec.size()));
    status_.push_back(static_cast<std::uint8_t>(logChanges ? RowStatus::Inserted : RowStatus::Unmodified));
    if (orderPos > order_.size()) orderPos = order_.size();
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(orderPos), id);
    if (logChanges) Log(id);
    for (auto* o : std::vector<TableObserver*>(observers_)) o->RowInserted(*this, id);
    return id;
}

void RowTable::Modify(RowId row, const std::vector<std::uint8_t>& rec) {
    // Only the first modification saves the original. A Modified row keeps its first original, and
    // an Inserted row stays Inserted with none.
    if (logChanges && Status(row) == RowStatus::Unmodified) {
        Log(row);
        changes_[row].orig = recs_[row];
        status_[row] = static_cast<std::uint8_t>(RowStatus::Modified);
    }
    // The replaced pointer is left in the arena, which frees records only all at once, so the
    // saved original stays readable.
    recs_[row] = store_.Arena().Store(rec.data(), rec.size());
    for (auto* o : std::vector<TableObserver*>(observers_)) o->RowChanged(*this, row);
}

void RowTable::Remove(RowId row) {
    // Observers hear RowRemoving while the row is still in the order, so a cursor can move to a
    // neighbour first.
    for (auto* o : std::vector<TableObserver*>(observers_)) o->RowRemoving(*this, row);
    const std::size_t pos = PositionOf(row);
    // The live row before it lets Restore put a deleted row back beside that neighbour; kNoRow
    // means it stood first.
    const RowId prev = (pos != SIZE_MAX && pos > 0) ? order_[pos - 1] : kNoRow;
    if (pos != SIZE_MAX) order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos));
    const RowStatus st = Status(row);
    // An inserted row, or any row removed while logging is off, becomes Dead and leaves the log,
    // since there is nothing for the server to undo.
    if (!logChanges || st == RowStatus::Inserted) {
        status_[row] = static_cast<std::uint8_t>(RowStatus::Dead);
        Forget(row);
    } else {
        Log(row);
        Change& c = changes_[row];
        // A Modified row keeps the original saved by Modify; only an unmodified one saves its
        // current record now.
        if (st == RowStatus::Unmodified) c.orig = recs_[row];
        c.prevLive = prev;
        status_[row] = static_cast<std::uint8_t>(RowStatus::Deleted);
    }
    for (auto* o : std::vector<TableObserver*>(observers_)) o->RowRemoved(*this, row);
}

int RowTable::ChangeCount() const {
    // Every logged row counts once, deleted rows included, even though they are out of order_.
    // Then each live row without an own entry adds one when a nested table has changes.
    int n = static_cast<int>(changes_.size());
    if (level_.layout.HasNested())
        for (RowId r : order_) {
            if (Status(r) == RowStatus::Inserted || changes_.count(r)) {
                // counted once even when its lines changed too
                continue;
            }
            if (NestedHasChanges(r)) ++n;
        }
    return n;
}

RowTable* RowTable::NestedTable(RowId row, int slot) const {
    const std::uint8_t* rec = recs_[row];
    // A null slot means the row has no nested lines yet; otherwise the slot's number is the
    // identifier the store resolves to a table.
    if (level_.layout.IsNull(rec, slot)) return nullptr;
    return store_.Nested(static_cast<std::uint32_t>(level_.layout.GetInt(rec, slot)));
}

template <class F>
void RowTable::ForEachNestedTable(F&& fn) {
    if (!level_.layout.HasNested()) return;
    // Only rows in order_ are visited, so the nested tables of deleted rows are not reached.
    for (RowId r : order_)
        for (const auto& entry : level_.nested)
            if (RowTable* t = NestedTable(r, entry.first)) fn(*t);
}

bool RowTable::NestedHasChanges(RowId row) const {
    if (!level_.layout.HasNested()) return false;
    for (const auto& entry : level_.nested)
        if (RowTable* t = NestedTable(row, entry.first); t && t->ChangeCount() > 0) return true;
    return false;
}

bool RowTable::RowHasChanges(RowId row) const {
    return changes_.count(row) != 0 || NestedHasChanges(row);
}

std::vector<RowId> RowTable::ChangedRows() const {
    std::vector<RowId> out;
    // Each row appears once, at the position of its current log entry.
    for (std::size_t i = 0; i < changeOrder_.size(); ++i)
        if (Current(i)) out.push_back(changeOrder_[i]);
    return out;
}

std::vector<RowId> RowTable::DeltaRows() const {
    // Rows with their own changes come first, then rows whose only changes are in nested lines, in
    // natural order.
    std::vector<RowId> out = ChangedRows();
    if (level_.layout.HasNested())
        for (RowId r : order_)
            if (!changes_.count(r) && NestedHasChanges(r)) out.push_back(r);
    return out;
}

void RowTable::Restore(RowId row, Change& c) {
    const RowStatus st = Status(row);
    // An inserted row has no original, so it simply disappears.
    if (st == RowStatus::Inserted) {
        status_[row] = static_cast<std::uint8_t>(RowStatus::Dead);
        auto pos = PositionOf(row);
        if (pos != SIZE_MAX) order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos));
        return;
    }
    if (c.orig) recs_[row] = c.orig;
    if (st == RowStatus::Deleted) {
        // Example: with order [2, 9] and prevLive 2, the row returns at index 1; a prevLive that
        // is itself gone puts the row at the end, and kNoRow at the front.
        std::size_t at = 0;
        if (c.prevLive != kNoRow) {
            std::size_t p = PositionOf(c.prevLive);
            at = p == SIZE_MAX ? order_.size() : p + 1;
        }
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    status_[row] = static_cast<std::uint8_t>(RowStatus::Unmodified);
}

void RowTable::CancelUpdates() {
    // Undo in reverse so that deleted rows find their neighbours again.
    for (std::size_t i = changeOrder_.size(); i-- > 0;)
        if (Current(i)) Restore(changeOrder_[i], changes_.find(changeOrder_[i])->second);
    // Restore leaves the entries in place, so the log is emptied only after the loop.
    changes_.clear();
    changeOrder_.clear();
    // Nested tables are cancelled after the order is restored, so the lines of rows that come back
    // from deletion are reached too.
    ForEachNestedTable([](RowTable& t) { t.CancelUpdates(); });
    NotifyReset();
}

void RowTable::MergeChangeLog() {
    // Deleted rows become Dead for good; every other logged row becomes Unmodified, and its
    // original is dropped with the log.
    for (auto& [row, c] : changes_)
        if (Status(row) == RowStatus::Deleted) status_[row] = static_cast<std::uint8_t>(RowStatus::Dead);
        else status_[row] = static_cast<std::uint8_t>(RowStatus::Unmodified);
    changes_.clear();
    changeOrder_.clear();
    ForEachNestedTable([](RowTable& t) { t.MergeChangeLog(); });
    NotifyReset();
}

void RowTable::RevertRow(RowId row) {
    auto c = changes_.find(row);
    if (c == changes_.end()) return;
    // Restore reads the entry, so Forget has to come after it.
    Restore(row, c->second);
    Forget(row);
    NotifyReset();
}

void RowTable::MergeRow(RowId row) {
    auto c = changes_.find(row);
    if (c == changes_.end()) return;
    // Unlike RevertRow this sends no notification, and the order stays as it is, because a deleted
    // row already left it.
    status_[row] = static_cast<std::uint8_t>(Status(row) == RowStatus::Deleted ? RowStatus::Dead : RowStatus::Unmodified);
    Forget(row);
}

void RowTable::ReplaceRow(RowId row, const std::uint8_t* rec, std::size_t size) {
    // Server values replace the record without touching the status or the log, so any saved
    // original stays.
    recs_[row] = store_.Arena().Store(rec, size);
    for (auto* o : std::vector<TableObserver*>(observers_)) o->RowChanged(*this, row);
}

void RowTable::Clear() {
    // Observers are not told; callers that need it call NotifyReset.
    recs_.clear();
    status_.clear();
    order_.clear();
    changes_.clear();
    changeOrder_.clear();
}

int RowTable::LastError(RowId row) const {
    auto c = changes_.find(row);
    // A row outside the log reports 0, and SetLastError ignores such a row.
    return c == changes_.end() ? 0 : c->second.lastError;
}

void RowTable::SetLastError(RowId row, int code) {
    auto c = changes_.find(row);
    if (c != changes_.end()) c->second.lastError = code;
}

void RowTable::Attach(TableObserver* o) {
    // A duplicate is ignored, so each observer hears an event once.
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void RowTable::Detach(TableObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void RowTable::NotifyReset() {
    for (auto* o : std::vector<TableObserver*>(observers_)) o->TableReset(*this);
}

}  // namespace tv::dataimpl
