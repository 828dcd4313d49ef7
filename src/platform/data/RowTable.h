#pragma once
// The rows of one level of a data store (the top level, or the lines nested in one master row)
// with their change log: per changed row the kind of change and the values before it.
//
// Rows are identified by a stable number for the life of the table; cursors (client data
// sets, their clones, detail data sets) keep their own orders of row numbers and are told of
// every change through TableObserver, whichever cursor made it.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/data/RecordLayout.h"

namespace tv::dataimpl {

using RowId = std::uint32_t;
inline constexpr RowId kNoRow = UINT32_MAX;

enum class RowStatus : std::uint8_t { Unmodified, Modified, Inserted, Deleted, Dead };

class DataStore;
struct StoreLevel;
class RowTable;

class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void RowInserted(RowTable& table, RowId row) = 0;
    virtual void RowChanged(RowTable& table, RowId row) = 0;
    // Before the row leaves the order (a cursor standing on it moves to a neighbour), then after.
    virtual void RowRemoving(RowTable& table, RowId row) = 0;
    virtual void RowRemoved(RowTable& table, RowId row) = 0;
    virtual void TableReset(RowTable& table) = 0;
    virtual void TableDestroyed(RowTable& table) = 0;
};

class RowTable {
public:
    RowTable(DataStore& store, const StoreLevel& level);
    ~RowTable();
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    DataStore& Store() const { return store_; }
    const StoreLevel& Level() const { return level_; }
    const RecordLayout& Layout() const;

    std::size_t RowCapacity() const { return recs_.size(); }
    const std::uint8_t* Rec(RowId row) const { return recs_[row]; }
    RowStatus Status(RowId row) const { return static_cast<RowStatus>(status_[row]); }
    bool IsLive(RowId row) const {
        return row < status_.size() && status_[row] <= static_cast<std::uint8_t>(RowStatus::Inserted);
    }
    // The values the server knows: the original of a modified or deleted row, nullptr for an
    // inserted one, the record itself for an unchanged one.
    const std::uint8_t* Original(RowId row) const;
    // Live rows in their natural order (load order, inserts where they were made).
    const std::vector<RowId>& Order() const { return order_; }
    std::size_t PositionOf(RowId row) const;  // in Order(), or SIZE_MAX

    // Loading a packet: no change log, no notifications; the record lives in the arena.
    RowId Load(const std::uint8_t* rec);
    void LoadDone();  // tells the observers that rows arrived

    // Changes made through a cursor. `rec` is copied into the store's arena.
    RowId Insert(const std::vector<std::uint8_t>& rec, std::size_t orderPos);
    void Modify(RowId row, const std::vector<std::uint8_t>& rec);
    void Remove(RowId row);

    bool logChanges = true;

    // Change log of this level and of the levels nested in its rows.
    int ChangeCount() const;
    bool RowHasChanges(RowId row) const;  // the row itself or its nested lines
    bool NestedHasChanges(RowId row) const;
    // Rows with a change of their own, in the order they were first changed.
    std::vector<RowId> ChangedRows() const;
    // Every row the delta must mention: own changes and rows with changed nested lines.
    std::vector<RowId> DeltaRows() const;
    void CancelUpdates();
    void MergeChangeLog();
    void RevertRow(RowId row);  // back to the original; an inserted row disappears
    void MergeRow(RowId row);   // the server has the row now
    void ReplaceRow(RowId row, const std::uint8_t* rec, std::size_t size);  // server values
    void Clear();               // no rows

    int LastError(RowId row) const;
    void SetLastError(RowId row, int code);

    void Attach(TableObserver* o);
    void Detach(TableObserver* o);
    void NotifyReset();

private:
    struct Change {
        const std::uint8_t* orig = nullptr;
        RowId prevLive = kNoRow;  // where a deleted row stood
        int lastError = 0;
        std::size_t logged = 0;  // its entry in changeOrder_
    };
    void Log(RowId row);
    void Forget(RowId row);  // out of the change log
    bool Current(std::size_t at) const;  // changeOrder_[at] is the row's live entry
    void Restore(RowId row, Change& c);
    // The nested table of a row in a data-set slot; null while the row has none.
    RowTable* NestedTable(RowId row, int slot) const;
    // fn(RowTable&) for every nested table of every row in order.
    template <class F>
    void ForEachNestedTable(F&& fn);

    DataStore& store_;
    const StoreLevel& level_;
    std::vector<const std::uint8_t*> recs_;
    std::vector<std::uint8_t> status_;
    std::vector<RowId> order_;
    std::unordered_map<RowId, Change> changes_;
    std::vector<RowId> changeOrder_;
    std::vector<TableObserver*> observers_;
};

}  // namespace tv::dataimpl
