/*
 * Implements the data-set state machine shared by every data set: opening and closing, moving the
 * cursor, and editing, inserting, posting, cancelling and deleting records. Storage is left to
 * Internal* and cursor hooks (InternalOpen, InternalPost, CursorCount, SetCursorPos and others),
 * while this layer keeps state_, bof_, eof_ and modified_ and runs the Before/After events in a
 * fixed order. Data fields read their cells from the active record, or from an override record,
 * through Layout(). Calculated and lookup fields live in calcBuf_, laid out by calcLayout_.
 * Navigation, Edit and insertion first call CheckBrowseMode, which posts or cancels any pending
 * edit, and DataEvent forwards every change to the attached data sources unless controls are
 * disabled.
 */
#include "platform/data/DataSet.h"

#include <algorithm>

#include "platform/data/AggregateField.h"
#include "platform/data/DataSource.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

using dataimpl::Cell;
using dataimpl::StoreKind;

// Always throws. When the data set has a name, the message is prefixed with it, e.g. "Orders: "
// plus the message. Callers such as FieldByName rely on it never returning.
void DatabaseError(std::string_view message, const TDataSet* dataSet) {
    if (dataSet && !dataSet->Name().empty()) throw EDatabaseError(dataSet->Name() + ": " + std::string(message));
    throw EDatabaseError(std::string(message));
}

TDataSet::TDataSet(std::string name) : name_(std::move(name)), fields_(this) {}

TDataSet::~TDataSet() {
    // Loops over a copy, so sources_ may change while each source is detached without breaking the
    // loop.
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->SetDataSet(nullptr);
}

TField& TDataSet::FieldByName(std::string_view name) const {
    if (TField* f = fields_.FindField(name)) return *f;
    // Never yields a missing field: an unknown name raises FieldNotFound.
    DatabaseError(Format(DataMsg::FieldNotFound, {std::string(name)}), this);
}

Variant TDataSet::FieldValues(std::string_view names) const {
    // Names are separated by ';' and trimmed. One name gives the plain value, while "A; B" gives
    // an array of two values in that order.
    auto list = SplitString(names, ';');
    if (list.size() == 1) return FieldByName(Trim(list[0])).AsVariant();
    std::vector<Variant> values;
    for (const auto& n : list) values.push_back(FieldByName(Trim(n)).AsVariant());
    return Variant::ArrayOf(values);
}

void TDataSet::SetFieldValues(std::string_view name, const Variant& value) { FieldByName(name).SetAsVariant(value); }

// --- state ----------------------------------------------------------------------------------

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(DataMsg::DataSetClosed, this);
}

bool TDataSet::CanModify() const { return !ReadOnly; }

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseError(DataMsg::DataSetReadOnly, this);
}

// Does nothing when the state is unchanged. Otherwise it clears modified_ and sends deUpdateState.
void TDataSet::SetState(TDataSetState state) {
    if (state_ == state) return;
    state_ = state;
    modified_ = false;
    DataEvent(deUpdateState, nullptr);
}

void TDataSet::DataEvent(TDataEvent event, const void* info) {
    // These four events reach DataEventHook even while controls are disabled, but data sources get
    // events only when disableCount_ is zero.
    if (event == deCheckBrowseMode || event == deDataSetChange || event == deDataSetScroll ||
        event == deUpdateState)
        DataEventHook(event, info);
    if (disableCount_ > 0) return;
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
    // Duplicates are ignored, so a source is notified at most once per event.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::DisableControls() {
    // Calls nest. Only the outermost call records the state, which EnableControls later compares
    // against.
    if (disableCount_ == 0) disableState_ = state_;
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // Surplus calls are ignored, and only the call that brings the count back to zero notifies. It
    // sends deUpdateState if the state changed meanwhile, and deDataSetChange unless the set was
    // inactive before or after.
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    if (disableState_ != state_) DataEvent(deUpdateState, nullptr);
    if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(deDataSetChange, nullptr);
}

// Looks up a named event case-insensitively and returns a pointer to that member of this object,
// or nullptr for an unknown name.
TDataSet::TDataSetNotifyEvent* TDataSet::EventByName(std::string_view name) {
    struct Entry {
        const char* name;
        TDataSetNotifyEvent TDataSet::*member;
    };
    static const Entry kEvents[] = {
        {"AfterEdit", &TDataSet::AfterEdit},       {"AfterInsert", &TDataSet::AfterInsert},
        {"AfterOpen", &TDataSet::AfterOpen},       {"AfterPost", &TDataSet::AfterPost},
        {"BeforeEdit", &TDataSet::BeforeEdit},     {"BeforeInsert", &TDataSet::BeforeInsert},
        {"BeforeOpen", &TDataSet::BeforeOpen},     {"BeforePost", &TDataSet::BeforePost},
        {"BeforeScroll", &TDataSet::BeforeScroll}, {"AfterScroll", &TDataSet::AfterScroll},
        {"BeforeClose", &TDataSet::BeforeClose},   {"AfterClose", &TDataSet::AfterClose},
        {"BeforeCancel", &TDataSet::BeforeCancel}, {"AfterCancel", &TDataSet::AfterCancel},
        {"BeforeDelete", &TDataSet::BeforeDelete}, {"AfterDelete", &TDataSet::AfterDelete},
        {"BeforeRefresh", &TDataSet::BeforeRefresh}, {"AfterRefresh", &TDataSet::AfterRefresh},
        {"OnNewRecord", &TDataSet::OnNewRecord},   {"OnCalcFields", &TDataSet::OnCalcFields},
    };
    for (const auto& e : kEvents)
        if (SameText(e.name, name)) return &(this->*e.member);
    return nullptr;
}

const std::vector<std::string>& TDataSet::EventNames() {
    // Lists the same twenty names in the same order as kEvents in EventByName, so an added event
    // belongs in both tables.
    static const std::vector<std::string> kNames = {
        "AfterEdit",    "AfterInsert",  "AfterOpen",   "AfterPost",    "BeforeEdit",
        "BeforeInsert", "BeforeOpen",   "BeforePost",  "BeforeScroll", "AfterScroll",
        "BeforeClose",  "AfterClose",   "BeforeCancel", "AfterCancel", "BeforeDelete",
        "AfterDelete",  "BeforeRefresh", "AfterRefresh", "OnNewRecord", "OnCalcFields"};
    return kNames;
}

// --- fields ---------------------------------------------------------------------------------

namespace {

// Chooses the cell kind for a calculated field. BCD is held as Int64, and every unlisted type,
// strings and memos among them, is held as Bytes.
StoreKind CalcKind(TFieldType t) {
    switch (t) {
        case ftSmallint: return StoreKind::Int16;
        case ftWord: return StoreKind::UInt16;
        case ftInteger:
        case ftAutoInc: return StoreKind::Int32;
        case ftLargeint:
        case ftBCD: return StoreKind::Int64;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: return StoreKind::Double;
        case ftBoolean: return StoreKind::Bool;
        default: return StoreKind::Bytes;
    }
}

}  // namespace

// slotOfDef maps each field-def index to its slot in the record layout. With no persistent fields,
// default fields are first built from the defs. Data fields are then matched by name to their def,
// and calculated and lookup fields get slots in calcLayout_. Aggregate fields are left unbound.
void TDataSet::BindFields(const std::vector<int>& slotOfDef) {
    if (fields_.Count() == 0) {
        defaultFields_ = true;
        for (int i = 0; i < fieldDefs_.Count(); ++i) {
            const TFieldDef& d = fieldDefs_[i];
            TField& f = AddField(*this, d.Name, d.DataType, d.Size);
            f.SetRequired(d.Required());
            f.SetReadOnly((d.Attributes & faReadonly) != 0);
            f.SetVisible((d.Attributes & faHiddenCol) == 0);
            f.ProviderFlags = d.ProviderFlags;
        }
    }
    calcLayout_.Clear();
    for (TField* f : fields_) {
        f->bound_ = false;
        f->slot_ = -1;
        if (f->fieldKind_ == fkData) {
            int i = fieldDefs_.IndexOf(f->fieldName_);
            if (i < 0) DatabaseError(Format(DataMsg::FieldNotFound, {f->fieldName_}), this);
            const TFieldDef& d = fieldDefs_[i];
            // Only these pairs are accepted. For example, an ftAutoInc def binds to an ftInteger
            // field, but an ftAutoInc field does not bind to an ftInteger def.
            bool compatible = d.DataType == f->dataType_ ||
                              (d.DataType == ftFixedChar && f->dataType_ == ftString) ||
                              (d.DataType == ftString && f->dataType_ == ftFixedChar) ||
                              (d.DataType == ftAutoInc && f->dataType_ == ftInteger) ||
                              (d.DataType == ftMemo && f->dataType_ == ftBlob) ||
                              (d.DataType == ftCurrency && f->dataType_ == ftFloat) ||
                              (d.DataType == ftFloat && f->dataType_ == ftCurrency);
            if (!compatible)
                DatabaseError(Format(DataMsg::FieldTypeMismatch,
                                     {f->fieldName_, FieldTypeName(f->dataType_), FieldTypeName(d.DataType)}),
                              this);
            f->slot_ = slotOfDef[i];
            // fieldNo_ is the 1-based def index; calculated fields get -1.
            f->fieldNo_ = i + 1;
            if (f->size_ == 0) f->size_ = d.Size;
            f->bound_ = true;
        } else if (f->fieldKind_ != fkAggregate) {
            f->slot_ = calcLayout_.Add(CalcKind(f->dataType_));
            f->fieldNo_ = -1;
            f->bound_ = true;
        }
    }
    // Runs only after every calculated slot has been added, so the buffer gets the final fixed
    // size.
    calcLayout_.InitEmpty(calcBuf_);
}

void TDataSet::UnbindFields() {
    for (TField* f : fields_) f->bound_ = false;
    // Default fields are destroyed so the next Open rebuilds them from the new defs; persistent
    // fields survive.
    if (defaultFields_) {
        fields_.Clear();
        defaultFields_ = false;
    }
    calcLayout_.Clear();
    calcBuf_.clear();
}

// An unbound field, or no current record, gives an empty Cell. While a RecordOverride is active,
// data fields read override_ and calculated fields read overrideCalc_ when one is given. A calc
// buffer shorter than the layout, as after UnbindFields clears it, also gives empty.
Cell TDataSet::ReadCell(const TField& field) const {
    if (!field.bound_) return {};
    if (field.fieldKind_ == fkData) {
        const std::uint8_t* rec = overrideActive_ ? override_ : ActiveRecord();
        if (!rec) return {};
        return Layout().Get(rec, field.slot_);
    }
    const std::vector<std::uint8_t>& calc = (overrideActive_ && overrideCalc_) ? *overrideCalc_ : calcBuf_;
    if (calc.size() < calcLayout_.FixedSize()) return {};
    return calcLayout_.Get(calc.data(), field.slot_);
}

void TDataSet::WriteCell(TField& field, const Cell& value) {
    if (!field.bound_) DatabaseError(DataMsg::DataSetClosed, this);
    // Calculated fields accept writes only while CalculateFields (dsCalcFields) or an internal
    // calculation is running.
    if (field.fieldKind_ != fkData) {
        if (state_ != dsCalcFields && state_ != dsInternalCalc)
            DatabaseError(Format(DataMsg::FieldReadOnly, {field.DisplayName()}));
        calcLayout_.Set(calcBuf_, field.slot_, value);
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(DataMsg::NotEditing, this);
    if (field.readOnly_) DatabaseError(Format(DataMsg::FieldReadOnly, {field.DisplayName()}));
    std::vector<std::uint8_t>& buf = EditBuffer();
    // Keep the old value so that a refusing validate handler leaves it in place; the handler
    // itself reads the new one. What the handler wrote into the field before refusing stays,
    // as the refused value never reached the record there.
    Cell old = Layout().Get(buf.data(), field.slot_);
    // old.s refers to bytes inside the edit buffer. Copying them into oldBytes keeps the value
    // that may be restored valid after Set rewrites the buffer.
    std::string oldBytes(old.s);
    old.s = oldBytes;
    Layout().Set(buf, field.slot_, value);
    if (field.OnValidate) {
        // A snapshot of writes_ lets the catch tell whether the handler itself assigned the field;
        // if it did, that value is kept.
        const std::uint32_t writes = field.writes_;
        try {
            field.OnValidate(field);
        } catch (...) {
            if (field.writes_ == writes) Layout().Set(EditBuffer(), field.slot_, old);
            throw;
        }
    }
    // Runs only after validation passes: the field is counted as written, the record is marked
    // modified, calculated fields are refreshed, then OnChange runs and sources get deFieldChange
    // with the field.
    ++field.writes_;
    modified_ = true;
    if (AutoCalcFields) CalculateFields();
    if (field.OnChange) field.OnChange(field);
    DataEvent(deFieldChange, &field);
}

// Gives Null when the set is inactive, the field is not a data field, or there is no original
// record. Otherwise it reads the field from OriginalRecord by pointing reads there until guard
// goes out of scope.
Variant TDataSet::OldFieldValue(const TField& field) const {
    if (!Active() || field.fieldKind_ != fkData) return Variant::Null();
    const std::uint8_t* orig = OriginalRecord();
    if (!orig) return Variant::Null();
    RecordOverride guard(*this, orig, nullptr);
    return field.AsVariant();
}

void TDataSet::CalculateFields() {
    if (calcLayout_.Count() == 0) return;
    // Calculated values are cleared first, so with no current record every calculated field reads
    // as empty.
    calcLayout_.InitEmpty(calcBuf_);
    if (!(overrideActive_ ? override_ : ActiveRecord())) return;
    const TDataSetState saved = state_;
    // Switching to dsCalcFields is what lets WriteCell accept calculated and lookup values. The
    // saved state is restored on both success and exception.
    state_ = dsCalcFields;
    try {
        for (TField* f : fields_) {
            if (f->fieldKind_ != fkLookup || !f->LookupDataSet) continue;
            // KeyFields may list several fields separated by ';', giving an array key for a
            // composite lookup.
            Variant key = FieldValues(f->KeyFields);
            Variant v = f->LookupDataSet->Lookup(f->LookupKeyFields, key, f->LookupResultField);
            // A blank lookup result leaves the field empty rather than assigning it.
            if (!v.IsBlank()) f->SetAsVariant(v);
        }
        if (OnCalcFields) OnCalcFields(*this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : fields_) {
        // Checks fields in fields_ order. The first required, writable, null data field gets focus
        // and raises.
        if (f->required_ && !f->readOnly_ && f->fieldKind_ == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseError(Format(DataMsg::FieldRequired, {f->DisplayName()}));
        }
    }
}

void TDataSet::Resync() {
    CalculateFields();
    DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    RunEvent(BeforeRefresh);
    InternalRefresh();
    Resync();
    RunEvent(AfterRefresh);
}

// --- open and close -------------------------------------------------------------------------

void TDataSet::Open() {
    if (Active()) return;
    RunEvent(BeforeOpen);
    // During InternalOpen the state is dsOpening. If it fails, the set returns to inactive with
    // its fields unbound.
    state_ = dsOpening;
    try {
        InternalOpen();
    } catch (...) {
        state_ = dsInactive;
        UnbindFields();
        throw;
    }
    // Going back to dsInactive before SetState(dsBrowse) makes SetState see a change and send
    // deUpdateState.
    state_ = dsInactive;
    const int n = CursorCount();
    // The cursor starts on the first record, or at -1 when empty. bof_ is always set, and eof_
    // only when there are no records.
    SetCursorPos(n > 0 ? 0 : -1);
    bof_ = true;
    eof_ = n == 0;
    SetState(dsBrowse);
    CalculateFields();
    DataEvent(deDataSetChange, nullptr);
    CursorOpened();
    RunEvent(AfterOpen);
    if (!IsEmpty()) RunEvent(AfterScroll);
}

void TDataSet::Close() {
    if (!Active()) return;
    RunEvent(BeforeClose);
    // Closing discards a pending edit or insert rather than posting it. InternalClose then runs
    // with state_ already set to dsBrowse.
    if (state_ == dsEdit || state_ == dsInsert) InternalCancel();
    state_ = dsBrowse;
    InternalClose();
    SetState(dsInactive);
    UnbindFields();
    bof_ = eof_ = true;
    RunEvent(AfterClose);
}

// --- navigation -----------------------------------------------------------------------------

int TDataSet::RecordCount() const {
    CheckActive();
    return CursorCount();
}

// Returns a 1-based number, or -1 when inactive, while inserting, or when the cursor has no
// record.
int TDataSet::RecNo() const {
    if (!Active() || state_ == dsInsert) return -1;
    int p = CursorPos();
    return p < 0 ? -1 : p + 1;
}

void TDataSet::First() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    const int n = CursorCount();
    SetCursorPos(n > 0 ? 0 : -1);
    bof_ = true;
    eof_ = n == 0;
    Resync();
    RunEvent(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    // All records are fetched first, so the row reached is the true last one. eof_ is set even on
    // a non-empty set, and bof_ only when it is empty.
    FetchAllRecords();
    const int n = CursorCount();
    SetCursorPos(n - 1);
    eof_ = true;
    bof_ = n == 0;
    Resync();
    RunEvent(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    // A zero distance, or a move past an edge already reached, returns 0 without moving.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    bof_ = eof_ = false;
    const int pos = CursorPos();
    int n = CursorCount();
    // Computed in long long, so pos plus distance cannot overflow int. More records are fetched
    // while the target lies beyond those loaded.
    long long target = static_cast<long long>(pos) + distance;
    while (target >= n && FetchMoreRecords()) n = CursorCount();
    if (n == 0) {
        bof_ = eof_ = true;
        Resync();
        RunEvent(AfterScroll);
        return 0;
    }
    // Clamps to the loaded rows. For example, pos 2, five rows and distance 10 give target 12,
    // clamped to 4 with eof_ set, and a return of 2. Distance -5 from pos 2 clamps to 0, sets bof_
    // and returns -2.
    if (target >= n) {
        target = n - 1;
        eof_ = true;
    }
    if (target < 0) {
        target = 0;
        bof_ = true;
    }
    const int moved = static_cast<int>(target) - pos;
    SetCursorPos(static_cast<int>(target));
    CalculateFields();
    // The moved count is passed as the event info so sources can shift their views by that many
    // rows.
    DataEvent(deDataSetScroll, &moved);
    RunEvent(AfterScroll);
    return moved;
}

void TDataSet::ScrollTo(int pos) {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    // No range check here; bof_ is cleared even at position 0.
    SetCursorPos(pos);
    bof_ = false;
    eof_ = CursorCount() == 0;
    Resync();
    RunEvent(AfterScroll);
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    const int n = CursorCount();
    // Ignores out-of-range numbers and the current record. For example, 0 or n+1 do nothing, with
    // no scroll events.
    if (recNo < 1 || recNo > n || recNo == RecNo()) return;
    ScrollTo(recNo - 1);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckBrowseMode();
    // Validation comes before BeforeScroll, so an invalid bookmark raises without running any
    // scroll event.
    if (!BookmarkValid(bookmark)) DatabaseError(DataMsg::InvalidBookmark, this);
    RunEvent(BeforeScroll);
    InternalGotoBookmark(bookmark);
    bof_ = eof_ = false;
    Resync();
    RunEvent(AfterScroll);
}

// --- editing --------------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Sources first flush pending editor input (deCheckBrowseMode, then deUpdateRecord). An edit
    // with writes is posted and an untouched one is cancelled, so any navigation ends an edit.
    DataEvent(deCheckBrowseMode, nullptr);
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        if (modified_) Post();
        else Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(DataMsg::NotEditing, this);
    DataEvent(deUpdateRecord, nullptr);
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    CheckActive();
    // On an empty cursor, Edit becomes an insert of a new record.
    if (CursorCount() == 0) return Insert();
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeEdit);
    InternalEdit();
    SetState(dsEdit);
    CalculateFields();
    DataEvent(deRecordChange, nullptr);
    RunEvent(AfterEdit);
}

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeInsert);
    RunEvent(BeforeScroll);
    InternalInsert(append);
    // Appending puts the new row after the last one, so eof_ is set. Inserting leaves both bof_
    // and eof_ clear.
    if (append) {
        bof_ = false;
        eof_ = true;
    } else {
        bof_ = eof_ = false;
    }
    SetState(dsInsert);
    try {
        CalculateFields();
        RunEvent(OnNewRecord);
    } catch (...) {
        InternalCancel();
        SetState(dsBrowse);
        bof_ = eof_ = CursorCount() == 0;
        Resync();
        throw;
    }
    // Cleared after OnNewRecord, so defaults set there do not count as changes. An untouched new
    // row is therefore cancelled, not posted, by CheckBrowseMode.
    modified_ = false;
    DataEvent(deDataSetChange, nullptr);
    RunEvent(AfterInsert);
    RunEvent(AfterScroll);
}

void TDataSet::Post() {
    UpdateRecord();
    // UpdateRecord already raises when not editing. This check returns quietly if handling
    // deUpdateRecord left edit mode.
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, nullptr);
    RunEvent(BeforePost);
    // Required fields are checked after BeforePost, so that handler can still fill them in.
    CheckRequiredFields();
    InternalPost();
    SetState(dsBrowse);
    bof_ = eof_ = false;
    Resync();
    RunEvent(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, nullptr);
    RunEvent(BeforeCancel);
    const bool wasInsert = state_ == dsInsert;
    InternalCancel();
    SetState(dsBrowse);
    // Only a cancelled insert changes bof_ and eof_: both become true when the set is left empty.
    // A cancelled edit keeps its position flags.
    if (wasInsert) bof_ = eof_ = CursorCount() == 0;
    Resync();
    RunEvent(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // In insert mode, Delete only discards the unposted row.
    if (state_ == dsInsert) return Cancel();
    if (CursorCount() == 0) DatabaseError(DataMsg::DataSetEmpty, this);
    CheckCanModify();
    DataEvent(deCheckBrowseMode, nullptr);
    RunEvent(BeforeDelete);
    RunEvent(BeforeScroll);
    InternalDelete();
    SetState(dsBrowse);
    bof_ = false;
    // After the delete, eof_ shows whether the set is now empty, and in that case bof_ is set too.
    eof_ = CursorCount() == 0;
    if (eof_) bof_ = true;
    Resync();
    RunEvent(AfterDelete);
    RunEvent(AfterScroll);
}

// Assigns values by position in fields_ order, and values beyond the field count are ignored. Only
// Empty entries and non-data fields are skipped, so those fields keep their defaults.
void TDataSet::SetRecordValues(const std::vector<Variant>& values) {
    const std::size_t n = std::min<std::size_t>(values.size(), static_cast<std::size_t>(fields_.Count()));
    for (std::size_t i = 0; i < n; ++i) {
        TField& f = fields_[static_cast<int>(i)];
        if (values[i].IsEmpty() || f.fieldKind_ != fkData) continue;  // unassigned leaves the default
        f.SetAsVariant(values[i]);
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
    // Runs Append, the assignments and Post in that order. Post raises if a required field is
    // still null.
    Append();
    SetRecordValues(values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
    Insert();
    SetRecordValues(values);
    Post();
}

}  // namespace tv
