#pragma once
// TDataSet: the state machine every data set follows, with the class library's order of
// events, and the fields, data sources and control switch around it. The record store behind
// it is TClientDataSet's.
//
// Event order:
//   Open     BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Scroll   BeforeScroll, AfterScroll (First/Last/Next/Prior/MoveBy/RecNo/Locate/bookmarks;
//            BeforeScroll also fires for a Next at the end, so a handler may fetch more rows)
//   Edit     BeforeEdit, AfterEdit
//   Insert   BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Post     BeforePost, (required fields checked), AfterPost
//   Cancel   BeforeCancel, AfterCancel
//   Delete   BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
//   Close    BeforeClose, AfterClose
// An exception from a Before handler (EAbort for the silent abort) stops the operation with
// the state unchanged. An exception from OnNewRecord cancels the insert.
//
// Moving, opening or posting while a record is edited first posts it when it was modified and
// cancels it otherwise (CheckBrowseMode).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/DataTypes.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordLayout.h"
#include "platform/variant/Variant.h"

namespace tv {

class TDataSource;
class TAggregateField;

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;

    explicit TDataSet(std::string name = {});
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Fields.
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return fields_.Count(); }
    TField& FieldByName(std::string_view name) const;
    TField* FindField(std::string_view name) const { return fields_.FindField(name); }
    // Values of one field, or an array for names separated by ";".
    Variant FieldValues(std::string_view names) const;
    void SetFieldValues(std::string_view name, const Variant& value);
    bool AutoCalcFields = true;
    // Fields created at open because the data set had none of its own are dropped at close.
    bool DefaultFields() const { return defaultFields_; }

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool on) { on ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return CursorCount() == 0 && state_ != dsInsert; }
    int RecordCount() const;
    int RecNo() const;  // 1-based; -1 while inserting or without records
    void SetRecNo(int recNo);

    // Editing.
    void Edit();
    void Insert() { BeginInsertAppend(false); }
    void Append() { BeginInsertAppend(true); }
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const std::vector<Variant>& values);
    void InsertRecord(const std::vector<Variant>& values);
    void CheckBrowseMode();
    void UpdateRecord();  // asks the data links to write what their controls hold
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    virtual bool CanModify() const;
    bool ReadOnly = false;

    // Searching.
    virtual bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0) = 0;
    virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) = 0;

    // Bookmarks.
    virtual TBookmark GetBookmark() const = 0;
    void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark& bookmark) const = 0;
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const = 0;
    void FreeBookmark(TBookmark& bookmark) { bookmark = {}; }

    // Controls: while disabled, data sources and links hear nothing; enabling again sends one
    // refresh (and a state change when the state changed meanwhile).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Events (the sender is the data set).
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    // The event member of that name ("AfterPost", case ignored), or nullptr.
    TDataSetNotifyEvent* EventByName(std::string_view name);
    static const std::vector<std::string>& EventNames();

    // Tells the data sources (and through them the data links) what happened.
    void DataEvent(TDataEvent event, const void* info);

    // Re-reads the current record's calculated fields and refreshes the controls.
    void Resync();
    // Fetches the records again from where they came (BeforeRefresh, AfterRefresh); refused
    // while changes wait in the change log.
    void Refresh();

    // For the fields and the data sources.
    dataimpl::Cell ReadCell(const TField& field) const;
    void WriteCell(TField& field, const dataimpl::Cell& value);
    Variant OldFieldValue(const TField& field) const;
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    // A computed aggregate over the records (SUM, MIN, MAX, AVG, COUNT).
    virtual Variant Aggregate(std::string_view function, const TField* field) const = 0;

protected:
    // The record store, implemented by TClientDataSet.
    virtual void InternalOpen() = 0;   // field defs known and a store to read
    virtual void InternalClose() = 0;
    virtual int CursorCount() const = 0;
    virtual int CursorPos() const = 0;  // 0-based, -1 without a current record
    virtual void SetCursorPos(int pos) = 0;
    virtual bool FetchMoreRecords() { return false; }  // true when records arrived
    virtual void FetchAllRecords() {}
    virtual void InternalRefresh() {}
    virtual void InternalEdit() = 0;             // edit buffer := current record
    virtual void InternalInsert(bool append) = 0;  // edit buffer := empty record
    virtual void InternalPost() = 0;             // store the edit buffer
    virtual void InternalCancel() = 0;
    virtual void InternalDelete() = 0;
    virtual bool InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual const std::uint8_t* ActiveRecord() const = 0;
    virtual const std::uint8_t* OriginalRecord() const = 0;  // server values of the current record
    virtual std::vector<std::uint8_t>& EditBuffer() = 0;
    virtual const dataimpl::RecordLayout& Layout() const = 0;
    virtual void DataEventHook(TDataEvent, const void*) {}  // nested details follow their master
    virtual void CursorOpened() {}  // after the state became browse, before AfterOpen

    // Creates fields for the field defs when the data set has none, gives every data field its
    // slot and builds the calculated fields' record.
    void BindFields(const std::vector<int>& slotOfDef);
    void UnbindFields();
    void CheckRequiredFields();
    void CalculateFields();
    bool HasCalcFields() const { return calcLayout_.Count() > 0; }
    std::vector<std::uint8_t> CalcBufferCopy() const { return calcBuf_; }
    void CheckActive() const;
    void CheckCanModify() const;
    void SetState(TDataSetState state);
    void SetBofEof(bool bof, bool eof) { bof_ = bof; eof_ = eof; }
    void RunEvent(const TDataSetNotifyEvent& event) { if (event) event(*this); }
    void ScrollTo(int pos);  // BeforeScroll, move, AfterScroll; posts edits first

    // Reads go to this record instead of the active one (old values, peeking at other rows).
    struct RecordOverride {
        const TDataSet* ds;
        const std::uint8_t* saved;
        const std::vector<std::uint8_t>* savedCalc;
        RecordOverride(const TDataSet& d, const std::uint8_t* rec, const std::vector<std::uint8_t>* calc)
            : ds(&d), saved(d.override_), savedCalc(d.overrideCalc_) {
            d.override_ = rec;
            d.overrideCalc_ = calc;
            d.overrideActive_++;
        }
        ~RecordOverride() {
            ds->override_ = saved;
            ds->overrideCalc_ = savedCalc;
            ds->overrideActive_--;
        }
    };

private:
    void BeginInsertAppend(bool append);
    void SetRecordValues(const std::vector<Variant>& values);

    std::string name_;
    TFields fields_;
    TFieldDefs fieldDefs_;
    TDataSetState state_ = dsInactive;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool defaultFields_ = false;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    std::vector<TDataSource*> sources_;
    dataimpl::RecordLayout calcLayout_;
    std::vector<std::uint8_t> calcBuf_;
    mutable const std::uint8_t* override_ = nullptr;
    mutable const std::vector<std::uint8_t>* overrideCalc_ = nullptr;
    mutable int overrideActive_ = 0;
};

}  // namespace tv
