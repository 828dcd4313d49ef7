// TClientDataSet: packets, providers, the change log and the reconcile flow.

#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetField.h"
#include "platform/data/DataStore.h"
#include "platform/data/Delta.h"
#include "platform/data/Provider.h"
#include "platform/data/ReconcileError.h"
#include "platform/text/Format.h"

namespace tv {

using dataimpl::DataStore;
using dataimpl::kNoRow;
using dataimpl::RowId;
using dataimpl::RowStatus;
using dataimpl::RowTable;
using dataimpl::StoreLevel;

// --- providers ------------------------------------------------------------------------------

void TClientDataSet::SetRemoteServer(DispatchPtr server) { remoteServer_ = std::move(server); }

void TClientDataSet::SetProvider(std::shared_ptr<TProvider> provider) { provider_ = std::move(provider); }

// A provider counts as present when one is set locally, or when both a remote server and a
// non-empty ProviderName are set; HasMoreData and InternalRefresh depend on this test.
bool TClientDataSet::HasProvider() const { return provider_ || (remoteServer_ && !ProviderName.empty()); }

namespace {
// Picks the provider for one call. A local provider wins. Otherwise a new TRemoteProvider is built
// from the server and the name. With neither, DatabaseError is raised.
std::shared_ptr<TProvider> ProviderOf(const std::shared_ptr<TProvider>& local, const DispatchPtr& server,
                                      const std::string& name, const TDataSet* ds) {
    if (local) return local;
    if (server && !name.empty()) return std::make_shared<TRemoteProvider>(server, name);
    DatabaseError(DataMsg::NoProvider, ds);
}
}  // namespace

// Makes one round trip. The owner data is copied so that BeforeGetRecords can change it, sent with
// PacketRecords, CommandText and Params, and the possibly changed copy is stored back before the
// packet is loaded. When first is true, grReset is passed so the provider starts over.
void TClientDataSet::FetchPacket(bool first) {
    auto provider = ProviderOf(provider_, remoteServer_, ProviderName, this);
    Variant ownerData = ownerData_;
    if (BeforeGetRecords) BeforeGetRecords(*this, ownerData);
    int recsOut = 0;
    std::string packet =
        provider->GetRecords(PacketRecords, recsOut, first ? grReset : 0, CommandText, Params, ownerData);
    ownerData_ = ownerData;
    LoadPacket(packet, first);
    if (AfterGetRecords) AfterGetRecords(*this, ownerData_);
}

// Decodes a data packet. A first packet builds a new store from the packet's own field defs and
// replaces the current store only after every row has loaded, so a throw leaves the old one in
// place. A later packet must carry the same defs, and its rows are appended to the root table.
void TClientDataSet::LoadPacket(const std::string& bytes, bool first) {
    dataimpl::PacketHeader h = dataimpl::ReadHeader(bytes, TPacketKind::Data);
    std::size_t pos = h.body;
    const std::uint64_t n = dataimpl::GetVarUInt(bytes, pos);
    if (first) {
        auto store = std::make_shared<DataStore>(dataimpl::BuildLevel(h.defs));
        dataimpl::LoadRows(bytes, pos, n, store->RootLevel(), *store, store->Root());
        if (pos != bytes.size()) dataimpl::Malformed("trailing bytes");
        FieldDefs() = std::move(h.defs);
        store_ = std::move(store);
        level_ = &store_->RootLevel();
        store_->moreData = (h.flags & kPacketMoreData) != 0;
        return;
    }
    if (!(h.defs == FieldDefs())) throw EDecodeError("The next packet does not match the data set's fields");
    // Check the whole packet before adding anything, so that a bad one leaves the data alone.
    std::size_t check = pos;
    dataimpl::SkipRows(bytes, check, n, *level_);
    if (check != bytes.size()) dataimpl::Malformed("trailing bytes");
    dataimpl::LoadRows(bytes, pos, n, *level_, *store_, store_->Root());
    store_->moreData = (h.flags & kPacketMoreData) != 0;
    store_->Root().LoadDone();
}

// A nested data set (dataSetField_ set) never fetches on its own, because its lines arrive inside
// the master's rows.
bool TClientDataSet::HasMoreData() const { return store_ && store_->moreData && HasProvider() && !dataSetField_; }

// Returns how many root rows the packet added, or 0 when the data set is inactive or nothing is
// left to fetch. If the cursor was at Eof and rows arrived, Eof is cleared so navigation can move
// into the new rows; Bof keeps its value.
int TClientDataSet::GetNextPacket() {
    if (!Active() || !HasMoreData()) return 0;
    const int before = static_cast<int>(store_->Root().Order().size());
    const bool atEnd = Eof();
    FetchPacket(false);
    const int added = static_cast<int>(store_->Root().Order().size()) - before;
    if (added > 0 && atEnd) SetBofEof(Bof(), false);
    return added;
}

void TClientDataSet::FetchAll() {
    // The loop stops on the more-data flag or on a packet that adds no rows, so a provider that
    // keeps setting the flag while sending empty packets cannot loop forever.
    while (HasMoreData() && GetNextPacket() > 0) {
    }
}

// Fetches only when FetchOnDemand is on; true means at least one row was added.
bool TClientDataSet::FetchMoreRecords() { return FetchOnDemand && HasMoreData() && GetNextPacket() > 0; }

void TClientDataSet::FetchAllRecords() {
    if (FetchOnDemand) FetchAll();
}

// A refetch is refused while the change log holds changes, because the fresh packet would replace
// them. The cursor position and field defs are saved, and the details are closed and the table
// unbound, before the old store is moved aside.
void TClientDataSet::InternalRefresh() {
    if (ChangeCount() > 0) DatabaseError(DataMsg::RefreshWithChanges, this);
    if (dataSetField_ || !HasProvider()) return;
    const int pos = CursorPos();
    const TFieldDefs defs = FieldDefs();
    CloseDetails();
    BindTable(nullptr);
    auto old = std::move(store_);
    // On any failure, including a refreshed packet whose defs differ, the old store, defs,
    // binding, cursor and details are restored before the exception is rethrown.
    try {
        FetchPacket(true);
        if (!(FieldDefs() == defs)) throw EDecodeError("The refreshed records do not match the data set's fields");
    } catch (...) {
        store_ = std::move(old);
        FieldDefs() = defs;
        level_ = &store_->RootLevel();
        BindTable(&store_->Root());
        SetCursorPos(pos);
        OpenDetails();
        throw;
    }
    level_ = &store_->RootLevel();
    BindTable(&store_->Root());
    // The old position is clamped to the new row count. For example, a cursor at 9 over 5
    // refreshed rows lands on 4. With zero rows, both Bof and Eof are set.
    SetCursorPos(std::min(pos, CursorCount() - 1));
    SetBofEof(CursorCount() == 0, CursorCount() == 0);
    OpenDetails();
}

Variant TClientDataSet::DataRequest(const Variant& data) {
    return ProviderOf(provider_, remoteServer_, ProviderName, this)->DataRequest(data);
}

// --- packets --------------------------------------------------------------------------------

Variant TClientDataSet::Data() const {
    // Writes the rows of the bound table in its current Order, each followed by its nested lines,
    // with flags 0 so no more-data is announced. An unbound table gives a packet with a row count
    // of zero.
    CheckActive();
    std::string out;
    dataimpl::WriteHeader(out, TPacketKind::Data, 0, FieldDefs());
    const auto& rows = table_ ? table_->Order() : std::vector<RowId>{};
    dataimpl::PutVarUInt(out, rows.size());
    if (table_) dataimpl::WriteRows(out, *level_, *store_, *table_, rows);
    return Variant::FromBytes(out);
}

void TClientDataSet::SetData(const Variant& packet) {
    // Closes first, and a blank packet leaves the data set closed. A byte-array variant is read as
    // raw bytes, anything else as its string. moreData is cleared because these rows did not come
    // from a provider fetch.
    if (dataSetField_) DatabaseError("The lines of a nested data set come from their master", this);
    Close();
    if (packet.IsBlank()) return;
    LoadPacket(packet.IsArray() ? packet.Bytes() : packet.AsString(), true);
    store_->moreData = false;
    Open();
}

Variant TClientDataSet::Delta() const {
    // The delta is always encoded from the update root, so a nested data set's Delta covers the
    // whole tree and not just its own lines.
    CheckActive();
    TClientDataSet& root = const_cast<TClientDataSet*>(this)->UpdateRoot();
    return Variant::FromBytes(
        dataimpl::EncodeDelta(root.FieldDefs(), root.store_->RootLevel(), *root.store_, root.store_->Root()));
}

// --- change log -----------------------------------------------------------------------------

TClientDataSet& TClientDataSet::UpdateRoot() {
    // Climbs through masters for as long as the data set is a nested one with a master, ending at
    // the top-level data set.
    TClientDataSet* r = this;
    while (r->dataSetField_ && r->Master()) r = r->Master();
    return *r;
}

int TClientDataSet::ChangeCount() const { return table_ ? table_->ChangeCount() : 0; }

bool TClientDataSet::LogChanges() const { return logChanges_; }

void TClientDataSet::SetLogChanges(bool on) { logChanges_ = on; }

TUpdateStatus TClientDataSet::UpdateStatus() const {
    // An unsaved insert counts as inserted. A row with no change of its own still reports
    // usModified when any of its nested lines changed.
    if (State() == dsInsert) return usInserted;
    if (!table_ || curRow_ == kNoRow) return usUnmodified;
    switch (table_->Status(curRow_)) {
        case RowStatus::Modified: return usModified;
        case RowStatus::Inserted: return usInserted;
        case RowStatus::Deleted: return usDeleted;
        default: return table_->NestedHasChanges(curRow_) ? usModified : usUnmodified;
    }
}

void TClientDataSet::CancelUpdates() {
    // Clearing the request id makes the next ApplyUpdates send a new one, because the change log
    // it was tied to is gone.
    applyRequest_.clear();
    Cancel();
    if (table_) table_->CancelUpdates();
}

void TClientDataSet::MergeChangeLog() {
    CheckBrowseMode();
    if (table_) table_->MergeChangeLog();
}

void TClientDataSet::RevertRecord() {
    // A pending edit or insert is cancelled first, so the revert acts on the stored row.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    if (table_ && curRow_ != kNoRow) table_->RevertRow(curRow_);
}

// --- applying and reconciling ---------------------------------------------------------------

namespace {

// Describes where a delta path points: the table and row, the level layout and defs that describe
// that row, and the data-set field shown for that level. A Located whose table is null means the
// path was not found.
struct Located {
    RowTable* table = nullptr;
    RowId row = kNoRow;
    const StoreLevel* level = nullptr;
    const TFieldDefs* defs = nullptr;
    TDataSetField* field = nullptr;  // the data-set field of the level (nullptr at the top)
};

// Each path step is a (field, row) pair. The first step's field is unused and its row indexes the
// root table; each later step follows the parent row's nested-table id stored in that field. For
// example, {{0,3},{2,1}} means root row 3, then row 1 of the table in field 2. The chain of shown
// data sets is followed alongside, so that reconcile handlers reach the nested data set showing
// that level. An out-of-range row, a null cell or a missing table gives not-found.
Located Find(DataStore& store, const TFieldDefs& defs, TClientDataSet& root,
               const std::vector<std::pair<int, std::uint32_t>>& path) {
    Located at{&store.Root(), kNoRow, &store.RootLevel(), &defs, nullptr};
    TClientDataSet* shown = &root;
    for (std::size_t d = 0; d < path.size(); ++d) {
        if (d > 0) {
            const int field = path[d].first;
            const StoreLevel* child = at.level->Child(field);
            if (!child || at.row >= at.table->RowCapacity()) return {};
            const std::uint8_t* rec = at.table->Rec(at.row);
            if (at.level->layout.IsNull(rec, field)) return {};
            RowTable* t = store.Nested(static_cast<std::uint32_t>(at.level->layout.GetInt(rec, field)));
            if (!t) return {};
            TDataSetField* df = nullptr;
            if (shown)
                for (TField* f : shown->Fields())
                    if (f->DataType() == ftDataSet && f->FieldNo() == field + 1) df = static_cast<TDataSetField*>(f);
            at = Located{t, kNoRow, child, &(*at.defs)[field].ChildDefs(), df};
            shown = df ? df->AttachedDataSet() : nullptr;
        }
        at.row = path[d].second;
    }
    if (at.row >= at.table->RowCapacity()) return {};
    return at;
}

std::vector<Variant> RowValues(const Located& at, const std::uint8_t* rec) {
    // Builds one Variant per def, in def order. Data-set fields and a null record give Null, so
    // the indexes stay aligned with the defs.
    std::vector<Variant> values;
    for (int f = 0; f < at.defs->Count(); ++f)
        values.push_back((*at.defs)[f].DataType == ftDataSet || !rec
                             ? Variant::Null()
                             : dataimpl::CellToVariant((*at.defs)[f].DataType, at.level->layout.Get(rec, f)));
    return values;
}

// The record a reconcile handler sees: the refused values, with the originals as OldValue.
std::unique_ptr<TClientDataSet> ErrorRecord(const Located& at, TDeltaKind kind) {
    // Data-set fields are left out, so the record's field k is the k-th non-nested def; put and
    // WriteBack skip fields in the same way. The original values are posted and merged first so
    // they become OldValue, and then the current values are posted as an edit. An insert therefore
    // shows no originals, and a delete shows only originals.
    auto ds = std::make_unique<TClientDataSet>("ReconcileRecord");
    for (int f = 0; f < at.defs->Count(); ++f) {
        const TFieldDef& d = (*at.defs)[f];
        if (d.DataType != ftDataSet) ds->FieldDefs().Add(d.Name, d.DataType, d.Size);
    }
    ds->CreateDataSet();
    auto put = [&](const std::vector<Variant>& values) {
        int k = 0;
        for (int f = 0; f < at.defs->Count(); ++f)
            if ((*at.defs)[f].DataType != ftDataSet) ds->Fields()[k++].SetAsVariant(values[static_cast<std::size_t>(f)]);
    };
    // When the row has no saved original, the record starts directly with the current values
    // appended.
    const std::uint8_t* orig = at.table->Original(at.row);
    if (kind != TDeltaKind::Insert && orig) {
        ds->Append();
        put(RowValues(at, orig));
        ds->Post();
        ds->MergeChangeLog();
    }
    if (kind != TDeltaKind::Delete) {
        if (ds->IsEmpty()) ds->Append();
        else ds->Edit();
        put(RowValues(at, at.table->Rec(at.row)));
        ds->Post();
    }
    return ds;
}

// Copies the current record, overwrites every non-nested field and replaces the row, so nested
// slots keep their table ids. Values come either from the handler's edited record, in the same k
// order as ErrorRecord, or from a per-def vector indexed by field number.
void WriteBack(const Located& at, const std::vector<Variant>& values, bool fromErrorRecord, TClientDataSet* rec) {
    const std::uint8_t* cur = at.table->Rec(at.row);
    std::vector<std::uint8_t> buf(cur, cur + at.level->layout.RecordSize(cur));
    int k = 0;
    for (int f = 0; f < at.defs->Count(); ++f) {
        const TFieldDef& d = (*at.defs)[f];
        if (d.DataType == ftDataSet) continue;
        Variant v = fromErrorRecord ? rec->Fields()[k++].AsVariant() : values[static_cast<std::size_t>(f)];
        // storage holds the text that the returned Cell refers to, so it must live until Set has
        // used it.
        std::string storage;
        at.level->layout.Set(buf, f, dataimpl::VariantToCell(d.DataType, v, storage));
    }
    at.table->ReplaceRow(at.row, buf.data(), buf.size());
}

// Walks the sent delta tree and merges each accepted row's own change into the store. A refused
// path is skipped together with its whole subtree. Each table touched is recorded so that it is
// reset-notified once at the end.
void MergeApplied(DataStore& store, const TFieldDefs& defs, TClientDataSet& root, const std::vector<TDeltaRecord>& rows,
                  const std::set<std::vector<std::pair<int, std::uint32_t>>>& refused, std::set<RowTable*>& touched) {
    for (const TDeltaRecord& r : rows) {
        if (refused.count(r.Path())) continue;  // neither it nor its lines went through
        if (r.HasOwnChange()) {
            Located at = Find(store, defs, root, r.Path());
            if (at.table) {
                at.table->MergeRow(at.row);
                touched.insert(at.table);
            }
        }
        for (int f = 0; f < r.FieldDefs().Count(); ++f) MergeApplied(store, defs, root, r.Lines(f), refused, touched);
    }
}

// 128 random bits as hex: ids of different saves never meet.
std::string NewRequestId() {
    static thread_local std::random_device device;
    std::string id;
    // Each part is one random_device draw printed as at least eight hex digits, zero-padded.
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        id += part;
    }
    return id;
}

}  // namespace

// A nested data set forwards to its update root, so the whole tree goes out as one delta. Returns
// the provider's error count. With no changes it returns 0 without calling the provider, although
// ProviderOf still raises when no provider exists.
int TClientDataSet::ApplyUpdates(int maxErrors) {
    if (dataSetField_) {
        CheckBrowseMode();
        return UpdateRoot().ApplyUpdates(maxErrors);
    }
    CheckBrowseMode();
    auto provider = ProviderOf(provider_, remoteServer_, ProviderName, this);
    if (store_->Root().ChangeCount() == 0) return 0;
    const std::string delta = dataimpl::EncodeDelta(FieldDefs(), store_->RootLevel(), *store_, store_->Root());
    Variant ownerData = ownerData_;
    if (BeforeApplyUpdates) BeforeApplyUpdates(*this, ownerData);
    int errorCount = 0;
    // The id is kept when an earlier attempt raised, so the provider sees a retry of the same
    // change log under the same id.
    if (applyRequest_.empty()) applyRequest_ = NewRequestId();
    // A call that raises leaves the id for the next attempt of this change log.
    const std::string answer = provider->ApplyRequest(applyRequest_, delta, maxErrors, errorCount, ownerData);
    // Cleared once an answer has arrived, so the next save gets a fresh id.
    applyRequest_.clear();
    ownerData_ = ownerData;
    if (AfterApplyUpdates) AfterApplyUpdates(*this, ownerData_);

    const TUpdateErrors result = DecodeUpdateErrors(answer);
    // The sent delta is decoded again and indexed by path, so that each error can look up its
    // row's kind and update kind.
    const TDelta sent(delta);
    std::set<std::vector<std::pair<int, std::uint32_t>>> refused;
    std::map<std::vector<std::pair<int, std::uint32_t>>, const TDeltaRecord*> byPath;
    std::function<void(const std::vector<TDeltaRecord>&)> index = [&](const std::vector<TDeltaRecord>& rows) {
        for (const TDeltaRecord& r : rows) {
            byPath[r.Path()] = &r;
            for (int f = 0; f < r.FieldDefs().Count(); ++f) index(r.Lines(f));
        }
    };
    index(sent.Records());
    for (const TUpdateError& e : result.errors) refused.insert(e.path);

    std::set<RowTable*> touched;
    // When the server rolled back, nothing went through and the whole change log stays.
    if (result.committed) MergeApplied(*store_, FieldDefs(), *this, sent.Records(), refused, touched);

    // Errors are handled in answer order. Each one receives the row's previous LastError and then
    // stores its own code. The handler of the nested data set showing the row is used when it has
    // one, otherwise this data set's handler. Without any handler, the action stays raSkip and the
    // row keeps its change.
    for (const TUpdateError& e : result.errors) {
        auto sentRow = byPath.find(e.path);
        if (sentRow == byPath.end()) continue;
        Located at = Find(*store_, FieldDefs(), *this, e.path);
        if (!at.table) continue;
        EReconcileError err(e.message, e.context, e.errorCode, at.table->LastError(at.row));
        err.SetCurrentValues(e.current);
        at.table->SetLastError(at.row, e.errorCode);
        TReconcileAction action = raSkip;
        const TDeltaKind kind = sentRow->second->Kind();
        TClientDataSet* shown = at.field && at.field->AttachedDataSet() ? at.field->AttachedDataSet() : this;
        const TReconcileErrorEvent& handler = shown->OnReconcileError ? shown->OnReconcileError : OnReconcileError;
        std::unique_ptr<TClientDataSet> record;
        if (handler) {
            record = ErrorRecord(at, kind);
            handler(*record, err, sentRow->second->UpdateKind(), action);
        }
        touched.insert(at.table);
        // raAbort stops handling the remaining errors; rows already reconciled keep their outcome.
        if (action == raAbort) break;
        switch (action) {
            case raCancel: at.table->RevertRow(at.row); break;
            case raMerge: at.table->MergeRow(at.row); break;
            case raCorrect:
                if (record && kind != TDeltaKind::Delete) WriteBack(at, {}, true, record.get());
                break;
            // raRefresh adopts the server's current values. For a refused delete, the row is
            // restored and then overwritten. Otherwise the current values replace the row and are
            // merged as its unmodified state. With no current values, the local change is dropped.
            case raRefresh:
                if (kind == TDeltaKind::Delete) {
                    at.table->RevertRow(at.row);
                    if (!e.current.empty()) WriteBack(at, e.current, false, nullptr);
                } else if (!e.current.empty()) {
                    WriteBack(at, e.current, false, nullptr);
                    at.table->MergeRow(at.row);
                } else {
                    at.table->RevertRow(at.row);
                }
                break;
            default: break;
        }
    }
    // Each touched table is notified once, and the root is always notified.
    for (RowTable* t : touched) t->NotifyReset();
    store_->Root().NotifyReset();
    return errorCount;
}

}  // namespace tv
