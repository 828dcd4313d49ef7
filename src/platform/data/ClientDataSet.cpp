/*
 * Implements an in-memory cursor over rows held in a DataStore that clones and nested details
 * share. Each data set binds to one RowTable: the store's root table, or, for a nested detail, the
 * lines table named by the master's current record. It keeps a current row (curRow_) and a cached
 * position (pos_) in its view. The view is the table's own order, or the cursor's sorted ownOrder_
 * when index keys exist. As a TableObserver it is told of every row insert, change and removal, so
 * all cursors on a table stay in step; selfChange_ marks changes this cursor made itself. Edits
 * and inserts work on a copy in editBuf_ that InternalPost writes back.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/data/DataPacket.h"
#include "platform/data/DataSetField.h"
#include "platform/data/DataStore.h"
#include "platform/data/Provider.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

using dataimpl::Cell;
using dataimpl::DataStore;
using dataimpl::kNoRow;
using dataimpl::RowId;
using dataimpl::RowTable;
using dataimpl::StoreLevel;

TClientDataSet::TClientDataSet(std::string name) : TDataSet(std::move(name)) {}

TClientDataSet::~TClientDataSet() {
    // Exceptions are swallowed here because a destructor must not throw while the nested details
    // close.
    if (Active()) {
        try {
            CloseDetails();
        } catch (...) {
        }
    }
    // Detaching stops the table from calling back into an object that is being destroyed.
    if (table_) table_->Detach(this);
    table_ = nullptr;
    // Details showing our nested fields must not outlive their master's records.
    for (TField* f : Fields())
        if (f->DataType() == ftDataSet) {
            // A field whose type is ftDataSet is a TDataSetField, so the static cast is sound. Its
            // detail loses its link to this master.
            auto* df = static_cast<TDataSetField*>(f);
            if (df->nested_) df->nested_->dataSetField_ = nullptr;
        }
    // Removes this data set from the followers of the field it shows, if it is a detail itself.
    DetachFromField();
}

// --- creating -------------------------------------------------------------------------------

void TClientDataSet::CreateDataSet() {
    // Closing first drops any previous store. When FieldDefs is empty, the defs are built from the
    // data fields only, so calculated and lookup fields never become stored columns.
    Close();
    if (FieldDefs().Count() == 0) {
        for (TField* f : Fields())
            if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    if (FieldDefs().Count() == 0) DatabaseError("Cannot create a dataset without fields", this);
    // store_ is set before Open, so InternalOpen skips the provider branch and binds the root
    // table of this new, empty store.
    store_ = std::make_shared<DataStore>(dataimpl::BuildLevel(FieldDefs()));
    level_ = &store_->RootLevel();
    cloned_ = false;
    Open();
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    // A detail deletes its lines one at a time, which removes only the lines of the master's
    // current record and sends each one through Delete.
    if (dataSetField_) {
        CheckBrowseMode();
        while (!IsEmpty()) Delete();
        return;
    }
    // Cancel drops a pending edit buffer before the store it points into is cleared. Clones share
    // this store, so they lose their records too.
    Cancel();
    store_->Clear();
    editRow_ = kNoRow;
    curRow_ = kNoRow;
    // On an empty view, SetCursorPos(-1) leaves curRow_ at kNoRow and pos_ at -1.
    SetCursorPos(-1);
    SetBofEof(true, true);
    Resync();
}

// --- opening --------------------------------------------------------------------------------

void TClientDataSet::InternalOpen() {
    if (dataSetField_) {
        TClientDataSet* master = Master();
        // A detail can only open on an open master. Its defs are the child defs of the master's
        // field (FieldNo is 1-based), and its level is the master level's child for that slot.
        if (!master || !master->Active()) DatabaseError(DataMsg::DataSetClosed, master);
        FieldDefs() = master->FieldDefs()[dataSetField_->FieldNo() - 1].ChildDefs();
        store_ = master->store_;
        level_ = master->level_->Child(dataSetField_->slot_);
        if (!level_) DatabaseError("Nested field has no lines", this);
    } else if (!store_) {
        // A top-level set opens without a store only by fetching its first packet from a provider.
        if (!HasProvider()) DatabaseError(DataMsg::NoProvider, this);
        FetchPacket(true);
    }
    // Fields are bound to slots in def order: three defs give the slots {0, 1, 2}.
    std::vector<int> slots(static_cast<std::size_t>(FieldDefs().Count()));
    std::iota(slots.begin(), slots.end(), 0);
    BindFields(slots);
    // A detail binds to the lines of the master's current record; a top-level set binds to the
    // root table.
    if (dataSetField_) FollowMaster();
    else BindTable(&store_->Root());
    // BuildKeys reads each field's slot_, so it must come after BindFields. InternalClose emptied
    // keys_, so BindTable did not sort; the sort happens here.
    BuildKeys();
    ApplyIndex();
}

void TClientDataSet::InternalClose() {
    // Details share this store, so they are closed before it is released.
    CloseDetails();
    // Binding to nullptr detaches this observer from its table.
    BindTable(nullptr);
    ownOrder_.clear();
    keys_.clear();
    curRow_ = kNoRow;
    pos_ = -1;
    editBuf_.clear();
    editing_ = false;
    // As the class library: closing lets go of the records; reopening fetches them anew, and
    // a save whose outcome was unknown is read back rather than repeated.
    applyRequest_.clear();
    // Dropping this share of the store makes the next open of a top-level set fetch from the
    // provider again. Clones and details that hold the store keep it alive.
    store_.reset();
    level_ = nullptr;
}

// Called through CursorOpened. Opens each nested detail that is attached to a field of this data
// set and is not open yet.
void TClientDataSet::OpenDetails() {
    for (TField* f : Fields())
        if (f->DataType() == ftDataSet) {
            auto* df = static_cast<TDataSetField*>(f);
            if (df->nested_ && !df->nested_->Active()) df->nested_->Open();
        }
}

void TClientDataSet::CloseDetails() {
    for (TField* f : Fields())
        if (f->DataType() == ftDataSet) {
            auto* df = static_cast<TDataSetField*>(f);
            if (df->nested_) df->nested_->Close();
        }
}

// Does nothing when the table is already bound. Otherwise it moves the observer registration,
// re-sorts when index keys exist, and puts the cursor on the first row of the view. On an empty
// view curRow_ stays kNoRow and pos_ stays -1.
void TClientDataSet::BindTable(RowTable* table) {
    if (table == table_) return;
    if (table_) table_->Detach(this);
    table_ = table;
    if (table_) table_->Attach(this);
    curRow_ = kNoRow;
    pos_ = -1;
    if (!keys_.empty()) ApplyIndex();
    const auto& v = View();
    if (!v.empty()) {
        curRow_ = v.front();
        pos_ = 0;
    }
}

const dataimpl::RecordLayout& TClientDataSet::Layout() const { return level_->layout; }

// --- cursor ---------------------------------------------------------------------------------

const std::vector<RowId>& TClientDataSet::View() const {
    // A static empty vector lets callers hold a reference even when no table is bound. With no
    // index keys the view is the table's own order.
    static const std::vector<RowId> kEmpty;
    if (!table_) return kEmpty;
    return keys_.empty() ? table_->Order() : ownOrder_;
}

int TClientDataSet::CursorCount() const { return static_cast<int>(View().size()); }

// pos_ is a mutable cache and is trusted only while the view still holds curRow_ at that index.
// Otherwise a linear search refreshes it. Example: after an observer sets pos_ to -1, a cursor on
// the sixth row finds and caches 5.
int TClientDataSet::CursorPos() const {
    if (curRow_ == kNoRow) return -1;
    const auto& v = View();
    if (pos_ >= 0 && pos_ < static_cast<int>(v.size()) && v[static_cast<std::size_t>(pos_)] == curRow_) return pos_;
    auto it = std::find(v.begin(), v.end(), curRow_);
    pos_ = it == v.end() ? -1 : static_cast<int>(it - v.begin());
    return pos_;
}

// Positions out of range are clamped: a negative one goes to the first row, a too-large one to the
// last. Example: a view of 3 rows and pos 7 give v[2] and pos_ 2; an empty view gives kNoRow.
void TClientDataSet::SetCursorPos(int pos) {
    const auto& v = View();
    if (pos < 0 || pos >= static_cast<int>(v.size())) {
        curRow_ = v.empty() ? kNoRow : (pos < 0 ? v.front() : v.back());
        pos_ = v.empty() ? -1 : (pos < 0 ? 0 : static_cast<int>(v.size()) - 1);
        return;
    }
    curRow_ = v[static_cast<std::size_t>(pos)];
    pos_ = pos;
}

const std::uint8_t* TClientDataSet::ActiveRecord() const {
    // While editing or inserting, fields read the pending values in editBuf_. Outside edits the
    // result is null when there is no table or row, or when the row is no longer live.
    if (editing_) return editBuf_.data();
    if (!table_ || curRow_ == kNoRow || !table_->IsLive(curRow_)) return nullptr;
    return table_->Rec(curRow_);
}

const std::uint8_t* TClientDataSet::OriginalRecord() const {
    // An inserted record has no original, so there is none while inserting.
    if (State() == dsInsert || !table_ || curRow_ == kNoRow) return nullptr;
    return table_->Original(curRow_);
}

// recNo is 1-based; out of range, fn is never called. RecordOverride points the fields at rec for
// its scope only.
void TClientDataSet::ReadRecord(int recNo, const std::function<void()>& fn) const {
    const auto& v = View();
    if (recNo < 1 || recNo > static_cast<int>(v.size())) return;
    const std::uint8_t* rec = table_->Rec(v[static_cast<std::size_t>(recNo - 1)]);
    auto* self = const_cast<TClientDataSet*>(this);
    // When there are no calculated fields, or neither OnCalcFields nor lookup fields, calculation
    // is skipped and the record is read directly.
    if (!HasCalcFields() || (!OnCalcFields && !HasLookupFields())) {
        RecordOverride guard(*this, rec, nullptr);
        fn();
        return;
    }
    // The calculated values of rec are computed and copied. The current record is then
    // recalculated, so its calculated buffer is back as it was once fn has run against the copy.
    std::vector<std::uint8_t> calc;
    {
        RecordOverride guard(*this, rec, nullptr);
        self->CalculateFields();
        calc = self->CalcBufferCopy();
    }
    self->CalculateFields();  // back to the current record's values
    RecordOverride guard(*this, rec, &calc);
    fn();
}

// A bookmark is the table plus a row id, so it stays valid whatever the index order.
TBookmark TClientDataSet::RecordBookmark(int recNo) const {
    const auto& v = View();
    if (!table_ || recNo < 1 || recNo > static_cast<int>(v.size())) return {};
    return {table_, v[static_cast<std::size_t>(recNo - 1)]};
}

// The new record goes before editRow_, the row the insert started on, and takes its number.
// Example: inserting at the 3rd of 5 rows gives 3; appending, or a start row no longer in the
// view, gives 6.
int TClientDataSet::InsertRecNo() const {
    if (State() != dsInsert) return 0;
    const auto& v = View();
    if (appending_ || editRow_ == kNoRow) return static_cast<int>(v.size()) + 1;
    auto it = std::find(v.begin(), v.end(), editRow_);
    return it == v.end() ? static_cast<int>(v.size()) + 1 : static_cast<int>(it - v.begin()) + 1;
}

bool TClientDataSet::HasLookupFields() const {
    for (TField* f : Fields())
        if (f->FieldKind() == fkLookup) return true;
    return false;
}

// --- observers ------------------------------------------------------------------------------

void TClientDataSet::OthersChanged() {
    // Notifications caused by this cursor's own post or delete are ignored. So is any while an
    // edit is under way, because only browse state recalculates and broadcasts.
    if (selfChange_ || !Active()) return;
    if (State() == dsBrowse) {
        CalculateFields();
        DataEvent(deDataSetChange, nullptr);
    }
}

void TClientDataSet::RowInserted(RowTable&, RowId row) {
    // With an index, the new row is inserted at its sorted place. A cursor that had no row moves
    // to the first one, unless the insert was its own post, which sets curRow_ itself.
    if (!keys_.empty()) PlaceInIndex(row);
    if (curRow_ == kNoRow && !selfChange_) {
        curRow_ = View().empty() ? kNoRow : View().front();
        pos_ = -1;
    }
    OthersChanged();
}

void TClientDataSet::RowChanged(RowTable&, RowId row) {
    // The change may have moved the row's key, so the row is taken out and placed again.
    if (!keys_.empty()) {
        auto it = std::find(ownOrder_.begin(), ownOrder_.end(), row);
        if (it != ownOrder_.end()) ownOrder_.erase(it);
        PlaceInIndex(row);
        pos_ = -1;
    }
    OthersChanged();
}

// Runs before the row goes, while the row is still in the view. A cursor on the removed row moves
// to the next row, or to the previous one when it was last. Example: in [a, b, c], removing c
// moves the cursor to b; removing the only row gives kNoRow.
void TClientDataSet::RowRemoving(RowTable&, RowId row) {
    if (curRow_ == row) {
        const auto& v = View();
        auto it = std::find(v.begin(), v.end(), row);
        RowId next = kNoRow;
        if (it != v.end()) {
            if (it + 1 != v.end()) next = *(it + 1);
            else if (it != v.begin()) next = *(it - 1);
        }
        curRow_ = next;
        pos_ = -1;
    }
    if (!keys_.empty()) {
        auto it = std::find(ownOrder_.begin(), ownOrder_.end(), row);
        if (it != ownOrder_.end()) ownOrder_.erase(it);
    }
}

void TClientDataSet::RowRemoved(RowTable&, RowId) { OthersChanged(); }

// After a reset the index is rebuilt. The current row is kept if it is still live, otherwise the
// cursor goes to the first row.
void TClientDataSet::TableReset(RowTable&) {
    if (!keys_.empty()) ApplyIndex();
    if (curRow_ == kNoRow || !table_->IsLive(curRow_)) {
        const auto& v = View();
        curRow_ = v.empty() ? kNoRow : v.front();
    }
    pos_ = -1;
    OthersChanged();
}

// The table no longer exists, so its pointer is dropped without calling Detach on it.
void TClientDataSet::TableDestroyed(RowTable& table) {
    if (&table == table_) {
        table_ = nullptr;
        curRow_ = kNoRow;
        ownOrder_.clear();
        pos_ = -1;
    }
}

// --- indexes --------------------------------------------------------------------------------

void TClientDataSet::SetIndexName(std::string name) {
    // Accepts an empty name, a name in IndexDefs, or DEFAULT_ORDER (any case). DEFAULT_ORDER is
    // not in IndexDefs, so BuildKeys falls back to the cleared IndexFieldNames and gets no keys,
    // which leaves the table order.
    if (!name.empty() && !IndexDefs.Find(name) && !SameText(name, "DEFAULT_ORDER"))
        DatabaseError(Format(DataMsg::IndexNotFound, {name}), this);
    indexName_ = std::move(name);
    // A named index and IndexFieldNames replace each other.
    indexFieldNames_.clear();
    if (Active()) {
        // An open data set is brought to browse mode before re-sorting, so no edit buffer outlives
        // the old order.
        CheckBrowseMode();
        BuildKeys();
        ApplyIndex();
        Resync();
    }
}

void TClientDataSet::SetIndexFieldNames(std::string names) {
    // The names are not checked here. FieldByName in BuildKeys rejects unknown names once the data
    // set is open.
    indexFieldNames_ = std::move(names);
    indexName_.clear();
    if (Active()) {
        CheckBrowseMode();
        BuildKeys();
        ApplyIndex();
        Resync();
    }
}

void TClientDataSet::AddIndex(std::string name, std::string fields, TIndexOptions options, std::string descFields,
                              std::string caseInsFields) {
    // Only adds the definition; the current order changes when the index is selected.
    TIndexDef& d = IndexDefs.Add(std::move(name), std::move(fields), options);
    d.DescFields = std::move(descFields);
    d.CaseInsFields = std::move(caseInsFields);
}

void TClientDataSet::DeleteIndex(std::string_view name) {
    // Checked before deleting, since afterwards the name is no longer found. Deleting the current
    // index falls back to no index.
    const bool current = SameText(name, indexName_);
    IndexDefs.Delete(name);
    if (current) SetIndexName({});
}

std::vector<std::string> TClientDataSet::GetIndexNames() const {
    std::vector<std::string> names;
    for (const auto& d : IndexDefs) names.push_back(d.Name);
    return names;
}

// Maps a key position to the data field bound to that key's slot; null when i is out of range.
TField* TClientDataSet::IndexFields(int i) const {
    if (i < 0 || i >= static_cast<int>(keys_.size())) return nullptr;
    for (TField* f : Fields())
        if (f->FieldKind() == fkData && f->slot_ == keys_[static_cast<std::size_t>(i)].slot) return f;
    return nullptr;
}

// Descending and case-insensitive flags come only from a named def, so IndexFieldNames keys are
// always ascending and case-sensitive. Nested data set fields, blobs and non-data fields are
// rejected.
void TClientDataSet::BuildKeys() {
    keys_.clear();
    const TIndexDef* def = indexName_.empty() ? nullptr : IndexDefs.Find(indexName_);
    const std::string& names = def ? def->Fields : indexFieldNames_;
    for (const std::string& n : SplitFieldNames(names)) {
        TField& f = FieldByName(n);
        if (f.FieldKind() != fkData || f.DataType() == ftDataSet || f.IsBlob())
            DatabaseError(Format("Field '%s' cannot be used in an index", {f.DisplayName()}), this);
        keys_.push_back({f.slot_, def && def->IsDescending(n), def && def->IsCaseInsensitive(n)});
    }
}

// Compares key by key; the first key that differs decides, and descending keys reverse it. Equal
// rows give false, so upper_bound places a row after its equals.
bool TClientDataSet::RowLess(RowId a, RowId b) const {
    const auto& layout = level_->layout;
    const std::uint8_t* ra = table_->Rec(a);
    const std::uint8_t* rb = table_->Rec(b);
    for (const IndexKey& k : keys_) {
        int c = layout.Compare(ra, rb, k.slot, k.ci);
        if (c != 0) return k.desc ? c > 0 : c < 0;
    }
    return false;
}

namespace {

// A key value cached for sorting: null flag, an order-preserving 64-bit image and, for texts,
// the length (9 standing for "longer than eight bytes", when the image is only a prefix).
struct SortKey {
    // The order-preserving image of the value. null defaults to 1, so a key returned early for a
    // null value sorts below every value.
    std::uint64_t v = 0;
    std::uint8_t null = 1;
    std::uint8_t len = 0;
    bool text = false;
};

// For text, the first eight bytes form a big-endian image padded with zero bytes; a to z are
// upper-cased when ci is set. Example: "ab" gives v 0x6162000000000000 and len 2.
SortKey MakeSortKey(const dataimpl::RecordLayout& layout, const std::uint8_t* rec, int slot, bool ci) {
    SortKey k;
    if (layout.IsNull(rec, slot)) return k;
    k.null = 0;
    switch (layout.At(slot).kind) {
        case dataimpl::StoreKind::Bytes: {
            std::string_view b = layout.GetBytes(rec, slot);
            k.text = true;
            k.len = static_cast<std::uint8_t>(std::min<std::size_t>(b.size(), 9));
            for (std::size_t i = 0; i < 8; ++i) {
                unsigned char c = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
                if (ci && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
                k.v = (k.v << 8) | c;
            }
            break;
        }
        case dataimpl::StoreKind::Double: {
            double d = layout.GetDouble(rec, slot);
            // -0 and 0 have different bit patterns; assigning 0 gives both one image.
            if (d == 0) d = 0;  // -0 equals 0
            std::memcpy(&k.v, &d, 8);
            // Negative doubles have all their bits inverted and non-negative ones get the sign bit
            // set, so the unsigned order matches the numeric order. Example: 1.0 (0x3FF0...)
            // becomes 0xBFF0..., and -1.0 (0xBFF0...) becomes 0x400F..., which is smaller.
            k.v = (k.v & (1ull << 63)) ? ~k.v : (k.v | (1ull << 63));
            break;
        }
        // Flipping the sign bit maps signed values onto unsigned ones in the same order: -1
        // becomes 0x7FFF...F and 0 becomes 0x8000...0.
        default: k.v = static_cast<std::uint64_t>(layout.GetInt(rec, slot)) ^ (1ull << 63); break;
    }
    return k;
}

// -1, 0, 1 when the cached keys decide; 2 when two long texts share their first eight bytes.
int CompareSortKeys(const SortKey& a, const SortKey& b) {
    // Nulls come first and are equal to each other. Equal images of texts of eight bytes or fewer
    // are told apart by length: "ab" and "ab\0" share an image, and "ab" (len 2) sorts first. When
    // either text is longer than eight bytes, the images may hide a difference, so 2 asks for a
    // full compare.
    if (a.null != b.null) return a.null ? -1 : 1;
    if (a.null) return 0;
    if (a.v != b.v) return a.v < b.v ? -1 : 1;
    if (!a.text) return 0;
    if (a.len <= 8 && b.len <= 8) return a.len == b.len ? 0 : (a.len < b.len ? -1 : 1);
    return 2;
}

}  // namespace

void TClientDataSet::ApplyIndex() {
    // With no keys or no table, ownOrder_ stays empty and View uses the table's order.
    ownOrder_.clear();
    pos_ = -1;
    if (keys_.empty() || !table_) return;
    const auto& layout = level_->layout;
    // Images are cached for at most the first two keys. Later keys, and texts that the images
    // leave undecided, are compared on the records.
    constexpr std::size_t kCached = 2;
    struct Entry {
        SortKey key[kCached];
        const std::uint8_t* rec;
        RowId row;
    };
    const std::size_t cached = std::min(kCached, keys_.size());
    std::vector<Entry> entries;
    entries.reserve(table_->Order().size());
    for (RowId r : table_->Order()) {
        Entry e{};
        e.rec = table_->Rec(r);
        e.row = r;
        for (std::size_t i = 0; i < cached; ++i) e.key[i] = MakeSortKey(layout, e.rec, keys_[i].slot, keys_[i].ci);
        entries.push_back(e);
    }
    // Most comparisons are decided by the cached images without touching the records.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const IndexKey& k = keys_[i];
            // A key past the cached ones is marked 2 so that it always goes to the full compare.
            int c = i < cached ? CompareSortKeys(a.key[i], b.key[i]) : 2;
            if (c == 2) c = layout.Compare(a.rec, b.rec, k.slot, k.ci);
            if (c != 0) return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
    ownOrder_.reserve(entries.size());
    for (const Entry& e : entries) ownOrder_.push_back(e.row);
}

void TClientDataSet::PlaceInIndex(RowId row) {
    // Dead rows are not placed. upper_bound puts the row after all rows with an equal key, so a
    // new or changed row goes last among its equals.
    if (!table_ || !table_->IsLive(row)) return;
    auto it = std::upper_bound(ownOrder_.begin(), ownOrder_.end(), row,
                               [this](RowId a, RowId b) { return RowLess(a, b); });
    ownOrder_.insert(it, row);
    pos_ = -1;
}

// --- editing --------------------------------------------------------------------------------

bool TClientDataSet::CanModify() const { return TDataSet::CanModify(); }

void TClientDataSet::InternalEdit() {
    const std::uint8_t* rec = ActiveRecord();
    if (!rec) DatabaseError(DataMsg::DataSetEmpty, this);
    // The size is read from the record itself, so the copy takes exactly that record's bytes.
    // editRow_ names the row to write back to.
    editBuf_.assign(rec, rec + level_->layout.RecordSize(rec));
    editRow_ = curRow_;
    editing_ = true;
}

void TClientDataSet::InternalInsert(bool append) {
    if (!table_) {
        // A detail whose master has no current record has no bound table; it gets its own message.
        if (dataSetField_) DatabaseError("Cannot add lines without a master record", this);
        DatabaseError(DataMsg::DataSetClosed, this);
    }
    level_->layout.InitEmpty(editBuf_);
    // Each nested slot gets a new nested table from the store, and its id is written into the
    // record, so the new row starts with its own, empty lines.
    for (const auto& [slot, child] : level_->nested)
        level_->layout.Set(editBuf_, slot, Cell::Int(store_->NewNested(*child)));
    appending_ = append;
    editRow_ = curRow_;  // the record to return to on cancel and to insert before
    editing_ = true;
}

// Each data autoinc field left null gets the highest value in this table plus one. Example: values
// 3, 7 and 5 give 8; an empty table gives 1. For a detail, only the current master record's lines
// count.
void TClientDataSet::AssignAutoInc() {
    for (TField* f : Fields()) {
        if (f->DataType() != ftAutoInc || f->FieldKind() != fkData) continue;
        if (!level_->layout.IsNull(editBuf_.data(), f->slot_)) continue;
        std::int64_t top = 0;
        for (RowId r : table_->Order())
            if (!level_->layout.IsNull(table_->Rec(r), f->slot_))
                top = std::max(top, level_->layout.GetInt(table_->Rec(r), f->slot_));
        level_->layout.Set(editBuf_, f->slot_, Cell::Int(top + 1));
    }
}

void TClientDataSet::InternalPost() {
    if (!table_) DatabaseError(DataMsg::DataSetClosed, this);
    // The table records changes according to this cursor's LogChanges setting.
    table_->logChanges = logChanges_;
    // selfChange_ is set for the write so this cursor's own observer callbacks do not recalculate
    // or jump to the first row. It is reset before rethrowing.
    selfChange_ = true;
    try {
        if (State() == dsInsert) {
            AssignAutoInc();
            std::size_t at = SIZE_MAX;
            // The new row goes at the position of the row the insert started on. When appending,
            // or when there was no row, SIZE_MAX is passed.
            if (!appending_ && editRow_ != kNoRow) at = table_->PositionOf(editRow_);
            curRow_ = table_->Insert(editBuf_, at);
        } else {
            if (editRow_ == kNoRow || !table_->IsLive(editRow_))
                DatabaseError("Record not found or changed by another user", this);
            const std::uint8_t* rec = table_->Rec(editRow_);
            const std::uint32_t size = level_->layout.RecordSize(rec);
            // A buffer with the same size and bytes as the stored record skips Modify.
            const bool same = size == editBuf_.size() && std::equal(editBuf_.begin(), editBuf_.end(), rec);
            if (!same) table_->Modify(editRow_, editBuf_);
            curRow_ = editRow_;
        }
    } catch (...) {
        selfChange_ = false;
        throw;
    }
    selfChange_ = false;
    pos_ = -1;
    editRow_ = kNoRow;
    editing_ = false;
}

void TClientDataSet::InternalCancel() {
    // Cancelling an insert returns to the row it started on; cancelling an edit leaves curRow_ as
    // it is.
    if (State() == dsInsert && editRow_ != kNoRow) curRow_ = editRow_;
    editRow_ = kNoRow;
    editing_ = false;
    pos_ = -1;
}

void TClientDataSet::InternalDelete() {
    if (!table_ || curRow_ == kNoRow) DatabaseError(DataMsg::DataSetEmpty, this);
    editing_ = false;
    table_->logChanges = logChanges_;
    selfChange_ = true;
    try {
        // curRow_ is not moved here. This cursor's RowRemoving handler moves it off the removed
        // row when the table reports the removal.
        table_->Remove(curRow_);
    } catch (...) {
        selfChange_ = false;
        throw;
    }
    selfChange_ = false;
    editRow_ = kNoRow;
}

bool TClientDataSet::InternalGotoBookmark(const TBookmark& b) {
    // The row is not checked. pos_ is found again the next time CursorPos runs.
    curRow_ = b.row;
    pos_ = -1;
    return true;
}

// --- bookmarks ------------------------------------------------------------------------------

TBookmark TClientDataSet::GetBookmark() const {
    // A record being inserted has no row yet, so its bookmark is empty.
    if (!table_ || curRow_ == kNoRow || State() == dsInsert) return {};
    return {table_, curRow_};
}

bool TClientDataSet::BookmarkValid(const TBookmark& b) const {
    // A bookmark from another table, such as a different master record's lines, is invalid, as is
    // one whose row was removed.
    return table_ && b.table == table_ && table_->IsLive(b.row);
}

int TClientDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // Empty bookmarks sort before all others. Other bookmarks are ordered by position in this
    // cursor's view, so the result follows the current index.
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    if (a == b) return 0;
    const auto& v = View();
    auto pa = std::find(v.begin(), v.end(), a.row), pb = std::find(v.begin(), v.end(), b.row);
    return pa < pb ? -1 : 1;
}

// --- clones ---------------------------------------------------------------------------------

void TClientDataSet::CloneCursor(TClientDataSet& source, bool reset, bool keepSettings) {
    if (!source.Active()) DatabaseError(DataMsg::DataSetClosed, &source);
    Close();
    DetachFromField();
    FieldDefs() = source.FieldDefs();
    // With reset and keepSettings both false, the source's index is copied. With reset true, there
    // is no index. With only keepSettings true, this data set's own index settings stay.
    if (!reset && !keepSettings) {
        IndexDefs = source.IndexDefs;
        indexName_ = source.indexName_;
        indexFieldNames_ = source.indexFieldNames_;
    } else if (reset) {
        indexName_.clear();
        indexFieldNames_.clear();
    }
    if (source.dataSetField_) {
        // A clone of lines follows the same master row.
        dataSetField_ = source.dataSetField_;
        dataSetField_->followers_.push_back(this);
        Open();
    } else {
        // Sharing the store and level before Open makes InternalOpen bind the shared root table
        // instead of fetching.
        store_ = source.store_;
        level_ = source.level_;
        cloned_ = true;
        Open();
    }
    logChanges_ = source.logChanges_;
    // The clone starts on the source's row only when that row is live in the table the clone
    // bound.
    if (source.curRow_ != kNoRow && table_ && table_->IsLive(source.curRow_)) {
        curRow_ = source.curRow_;
        pos_ = -1;
        SetBofEof(false, false);
        Resync();
    }
}

// --- nested data sets -----------------------------------------------------------------------

TClientDataSet* TClientDataSet::Master() const {
    // Null when this is not a detail, or when the field's owner is not a TClientDataSet.
    return dataSetField_ ? dynamic_cast<TClientDataSet*>(dataSetField_->DataSet()) : nullptr;
}

void TClientDataSet::SetDataSetField(TDataSetField* field) {
    if (field == dataSetField_) return;
    // The field can only change while the data set is closed. A field of this same data set would
    // be circular.
    if (Active()) DatabaseError(DataMsg::DataSetOpen, this);
    DetachFromField();
    if (field) {
        if (field->DataSet() == this) DatabaseError(DataMsg::CircularDataLink, this);
        // A field has one nested_ detail, so any other detail is taken off it first.
        if (field->nested_ && field->nested_ != this) field->nested_->SetDataSetField(nullptr);
        field->nested_ = this;
        field->followers_.push_back(this);
        // Dropping the store makes the next open take InternalOpen's nested branch.
        store_.reset();
        dataSetField_ = field;
        if (TClientDataSet* m = Master(); m && m->Active()) Open();
    }
}

void TClientDataSet::DetachFromField() {
    if (!dataSetField_) return;
    auto& f = dataSetField_->followers_;
    f.erase(std::remove(f.begin(), f.end(), this), f.end());
    // nested_ is cleared only when this is the owning detail; clones are followers only.
    if (dataSetField_->nested_ == this) dataSetField_->nested_ = nullptr;
    dataSetField_ = nullptr;
}

// The nested table id is stored as an integer in the master record; 0, meaning no lines, is
// returned for no record or a null slot. While the master edits or inserts, the id is read from
// its edit buffer.
std::uint32_t TClientDataSet::CurrentNestedId(int slot) const {
    const std::uint8_t* rec = ActiveRecord();
    if (!rec || level_->layout.IsNull(rec, slot)) return 0;
    return static_cast<std::uint32_t>(level_->layout.GetInt(rec, slot));
}

// The table stays null when the master is closed, does not share this store, or has no lines id; a
// null table gives an empty view.
void TClientDataSet::FollowMaster() {
    TClientDataSet* master = Master();
    RowTable* t = nullptr;
    if (master && master->Active() && store_ == master->store_) {
        std::uint32_t id = master->CurrentNestedId(dataSetField_->slot_);
        t = id ? store_->Nested(id) : nullptr;
    }
    BindTable(t);
}

// On the master's data events, each open follower of each nested field re-binds to the current
// master record's lines. deCheckBrowseMode is passed on instead, so the details settle their edits
// first.
void TClientDataSet::DataEventHook(TDataEvent event, const void*) {
    if (!Active()) return;
    bool hasNested = level_ && !level_->nested.empty();
    if (!hasNested) return;
    for (TField* f : Fields()) {
        if (f->DataType() != ftDataSet || f->FieldKind() != fkData) continue;
        auto* df = static_cast<TDataSetField*>(f);
        // A copy of the followers is iterated, so the follower list can change during callbacks
        // without breaking the loop.
        for (TClientDataSet* d : std::vector<TClientDataSet*>(df->followers_)) {
            if (!d->Active()) continue;
            if (event == deCheckBrowseMode) {
                d->CheckBrowseMode();
                continue;
            }
            RowTable* before = d->table_;
            d->FollowMaster();
            // Only a change of table resets a detail: BOF is set, EOF only when there are no
            // lines, and AfterScroll runs.
            if (d->table_ != before) {
                d->SetBofEof(true, d->CursorCount() == 0);
                d->Resync();
                d->RunEvent(d->AfterScroll);
            }
        }
    }
}

// --- searching ------------------------------------------------------------------------------

namespace {

// A value shorter than the key cannot match. Example: the key "AB" matches "ABC" but not "A".
bool PrefixMatch(std::string_view value, std::string_view key, bool ci) {
    if (value.size() < key.size()) return false;
    return dataimpl::CompareBytes(value.substr(0, key.size()), key, ci) == 0;
}

}  // namespace

// Returns the 0-based position in the view of the first matching row, or -1. An array of key
// values gives field i the element at its low bound plus i; otherwise every field gets the whole
// keyValues.
int TClientDataSet::FindRow(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
    std::vector<TField*> fields;
    for (const std::string& n : SplitFieldNames(keyFields)) fields.push_back(&FieldByName(n));
    if (fields.empty()) return -1;
    const bool ci = (options & loCaseInsensitive) != 0;
    const bool partial = (options & loPartialKey) != 0;
    std::vector<Cell> keys(fields.size());
    std::vector<std::string> storage(fields.size());
    bool dataOnly = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant v = (fields.size() > 1 || keyValues.IsArray()) && keyValues.IsArray()
                        ? keyValues.GetElement({keyValues.LowBound(1) + static_cast<int>(i)})
                        : keyValues;
        // Calculated and lookup fields have no stored cell. They are compared later through
        // ReadRecord, and they rule out the binary search.
        if (fields[i]->FieldKind() != fkData) {
            dataOnly = false;
            continue;
        }
        try {
            keys[i] = dataimpl::VariantToCell(fields[i]->DataType(), v, storage[i]);
        } catch (const EVariantError&) {
            return -1;  // a key that cannot be a value of the field matches nothing
        }
    }
    const auto& v = View();
    const auto& layout = level_->layout;
    auto isText = [](const TField* f) {
        return f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftMemo;
    };
    // Binary search when the current index starts with the key fields in the same order.
    bool useIndex = dataOnly && !partial && keys_.size() >= fields.size();
    for (std::size_t i = 0; useIndex && i < fields.size(); ++i) {
        const IndexKey& k = keys_[i];
        if (k.slot != fields[i]->slot_) useIndex = false;
        else if (isText(fields[i]) && k.ci != ci) useIndex = false;
        else if (!isText(fields[i]) && k.ci) useIndex = false;
    }
    if (useIndex) {
        // Descending keys negate the result, so rows before the match compare below zero across
        // the whole view. partition_point then gives the first row that is not less than the key.
        auto cmp = [&](RowId r) {
            const std::uint8_t* rec = table_->Rec(r);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                int c = layout.CompareCell(rec, keys_[i].slot, keys[i], keys_[i].ci);
                if (c != 0) return keys_[i].desc ? -c : c;
            }
            return 0;
        };
        auto it = std::partition_point(v.begin(), v.end(), [&](RowId r) { return cmp(r) < 0; });
        if (it != v.end() && cmp(*it) == 0) return static_cast<int>(it - v.begin());
        return -1;
    }
    // Linear scan in view order; the first match wins.
    for (std::size_t p = 0; p < v.size(); ++p) {
        const std::uint8_t* rec = table_->Rec(v[p]);
        bool match = true;
        for (std::size_t i = 0; match && i < fields.size(); ++i) {
            const TField* f = fields[i];
            if (f->FieldKind() != fkData) {
                Variant want = (fields.size() > 1 && keyValues.IsArray())
                                   ? keyValues.GetElement({keyValues.LowBound(1) + static_cast<int>(i)})
                                   : keyValues;
                Variant got;
                ReadRecord(static_cast<int>(p) + 1, [&] { got = f->AsVariant(); });
                match = ci && got.IsStr() && want.IsStr() ? SameText(got.AsString(), want.AsString()) : got == want;
                continue;
            }
            // Text keys that are not null never match a null field. They honour loPartialKey and
            // the case option. Other fields, and null text keys, compare exactly and
            // case-sensitively.
            if (isText(f) && !keys[i].null) {
                if (layout.IsNull(rec, f->slot_)) match = false;
                else if (partial) match = PrefixMatch(layout.GetBytes(rec, f->slot_), keys[i].s, ci);
                else match = dataimpl::CompareBytes(layout.GetBytes(rec, f->slot_), keys[i].s, ci) == 0;
            } else {
                match = layout.CompareCell(rec, f->slot_, keys[i], false) == 0;
            }
        }
        if (match) return static_cast<int>(p);
    }
    return -1;
}

bool TClientDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
    // BeforeScroll runs even when nothing matches; on a miss the cursor stays where it is. With
    // FetchOnDemand, every record is fetched first so the search covers them all.
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    if (FetchOnDemand) FetchAllRecords();
    const int p = FindRow(keyFields, keyValues, options);
    if (p < 0) return false;
    SetCursorPos(p);
    SetBofEof(false, false);
    Resync();
    RunEvent(AfterScroll);
    return true;
}

// Lookup always matches exactly and case-sensitively, and ReadRecord reads the result without
// moving the cursor. It returns Null when nothing matches.
Variant TClientDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
    CheckActive();
    if (FetchOnDemand) FetchAllRecords();
    const int p = FindRow(keyFields, keyValues, 0);
    if (p < 0) return Variant::Null();
    Variant result;
    ReadRecord(p + 1, [&] { result = FieldValues(resultFields); });
    return result;
}

// Runs over the records in the view, and the names are compared as given, in upper case. COUNT
// without a field counts records; with a field it counts non-null values. Example: values 2, null
// and 4 give COUNT 2, SUM 6 and AVG 3. With no non-null values, every name other than COUNT gives
// Null.
Variant TClientDataSet::Aggregate(std::string_view fn, const TField* field) const {
    const int n = CursorCount();
    if (fn == "COUNT" && !field) return Variant(n);
    if (!field) return Variant::Null();
    double sum = 0;
    int count = 0;
    Variant best;
    for (int r = 1; r <= n; ++r) {
        ReadRecord(r, [&] {
            if (field->IsNull()) return;
            ++count;
            if (fn == "SUM" || fn == "AVG") sum += field->AsFloat();
            else if (fn == "MIN" || fn == "MAX") {
                Variant v = field->AsVariant();
                if (best.IsEmpty()) best = v;
                else {
                    int c = Variant::Compare(v, best);
                    if ((fn == "MIN" && c < 0) || (fn == "MAX" && c > 0)) best = v;
                }
            }
        });
    }
    if (fn == "COUNT") return Variant(count);
    if (count == 0) return Variant::Null();
    if (fn == "SUM") return Variant(sum);
    if (fn == "AVG") return Variant(sum / count);
    if (fn == "MIN" || fn == "MAX") return best;
    DatabaseError(Format("Unknown aggregate function '%s'", {std::string(fn)}), this);
}

// Each entry is split on ';' and its field name is compared case-insensitively; later entries for
// the field replace earlier ones. Entries of another kind, and Combo or CustomEdit entries without
// a parameter, leave the result unchanged. Example: "Active;CheckBox;Y" gives checked "Y" and
// unchecked "False".
TClientDataSet::TFieldControl TClientDataSet::FieldControl(const std::string& fieldName) const {
    TFieldControl c;
    for (const std::string& entry : ControlType) {
        const auto parts = SplitString(entry, ';');
        if (parts.size() < 2 || !SameText(parts[0], fieldName)) continue;
        if (SameText(parts[1], "CheckBox")) {
            c = {};
            c.kind = TFieldControl::CheckBox;
            c.checked = parts.size() > 2 ? parts[2] : "True";
            c.unchecked = parts.size() > 3 ? parts[3] : "False";
        } else if ((SameText(parts[1], "CustomEdit") || SameText(parts[1], "Combo")) && parts.size() > 2) {
            c = {};
            c.kind = TFieldControl::Combo;
            c.combo = parts[2];
        }
    }
    return c;
}

}  // namespace tv
