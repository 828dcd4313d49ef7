#pragma once
// TClientDataSet: an in-memory data set with a change log, indexes, clones and nested detail
// data sets, loaded from data packets of a provider and saved by sending its delta back.
//
//   TClientDataSet cds("cdsMain");
//   cds.SetRemoteServer(appServer);      // an automation object answering AS_GetRecords, ...
//   cds.ProviderName = "pvdMain";
//   cds.PacketRecords = 40;              // -1: everything at once
//   cds.Open();                          // first packet; GetNextPacket() for more
//   cds.Edit(); cds.FieldByName("TK009").SetAsString("ok"); cds.Post();
//   if (cds.ApplyUpdates(0) == 0) ...    // errors went through OnReconcileError
//
// Records live in a store shared with the data set's clones (CloneCursor) and with its nested
// detail data sets; every cursor keeps its own position and index. Changes made through any of
// them are seen by all and are held in one change log until applied, merged or cancelled.
//
// Empty text is a value of its own, not null: the system writes "" into text fields on purpose.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/IndexDefs.h"
#include "platform/data/RowTable.h"
#include "platform/variant/Variant.h"

namespace tv {

namespace dataimpl {
class DataStore;
struct StoreLevel;
}  // namespace dataimpl

class TDataSetField;
class TProvider;
class EReconcileError;

class TClientDataSet : public TDataSet, private dataimpl::TableObserver {
public:
    using TReconcileErrorEvent =
        std::function<void(TDataSet& dataSet, EReconcileError& e, TUpdateKind updateKind, TReconcileAction& action)>;
    using TRemoteEvent = std::function<void(TClientDataSet& sender, Variant& ownerData)>;

    explicit TClientDataSet(std::string name = {});
    ~TClientDataSet() override;

    // Local data.
    void CreateDataSet();  // an empty, open data set from FieldDefs (or from the fields' types)
    void EmptyDataSet();   // no records and no change log
    Variant Data() const;  // a data packet (byte array) of the current records
    void SetData(const Variant& packet);

    // Provider.
    std::string ProviderName;
    void SetRemoteServer(DispatchPtr server);
    const DispatchPtr& RemoteServer() const { return remoteServer_; }
    void SetProvider(std::shared_ptr<TProvider> provider);  // a provider in this process
    bool HasProvider() const;
    int PacketRecords = -1;     // records per packet; -1 all, 0 field definitions only
    bool FetchOnDemand = true;  // moving past the fetched records fetches more
    std::string CommandText;
    Variant Params;
    bool HasMoreData() const;   // the provider has records not fetched yet
    int GetNextPacket();        // appends the next packet; returns the number of records
    void FetchAll();
    Variant DataRequest(const Variant& data);
    // Sends the delta; returns the number of errors. Records the server took leave the change
    // log; each error goes to OnReconcileError of the data set that shows the record. Each
    // change log goes out under a request id of its own; when a call fails without an answer
    // (the save may or may not have committed) the id stays for the next attempt, so a server
    // that remembers ids never applies it twice.
    int ApplyUpdates(int maxErrors);
    // The id of a save whose outcome is unknown; empty when the last save was answered.
    const std::string& PendingRequestId() const { return applyRequest_; }
    TReconcileErrorEvent OnReconcileError;
    TRemoteEvent BeforeGetRecords, AfterGetRecords, BeforeApplyUpdates, AfterApplyUpdates;

    // Change log.
    int ChangeCount() const;
    bool LogChanges() const;
    void SetLogChanges(bool on);
    TUpdateStatus UpdateStatus() const;
    void CancelUpdates();
    void MergeChangeLog();
    void RevertRecord();
    Variant Delta() const;  // a delta packet (byte array)

    // Indexes.
    TIndexDefs IndexDefs;
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(std::string name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string names);
    void AddIndex(std::string name, std::string fields, TIndexOptions options = 0, std::string descFields = {},
                  std::string caseInsFields = {});
    void DeleteIndex(std::string_view name);
    std::vector<std::string> GetIndexNames() const;
    int IndexFieldCount() const { return static_cast<int>(keys_.size()); }
    TField* IndexFields(int i) const;

    // A second cursor over the records of source (closed first). With reset false and
    // keepSettings false it takes over the source's index; the clone starts on the source's
    // current record. A clone of a nested detail follows the same master.
    void CloneCursor(TClientDataSet& source, bool reset, bool keepSettings = false);

    // Nested detail data sets: the lines of the master's current row in that field.
    TDataSetField* DataSetField() const { return dataSetField_; }
    void SetDataSetField(TDataSetField* field);

    // Properties the system's code keeps on its client data sets.
    std::vector<std::string> ControlType;  // "field;kind;parameters" entries
    // What ControlType says of one field: "F;CheckBox;<checked>;<unchecked>" (True/False when
    // left out), "F;CustomEdit;<combo>" or "F;Combo;<combo>" (a combo of the owner whose
    // Items map "display<Tab>value"); the last entry for the field wins.
    struct TFieldControl {
        enum Kind { None, CheckBox, Combo } kind = None;
        std::string checked, unchecked, combo;
    };
    TFieldControl FieldControl(const std::string& fieldName) const;
    bool ValidateWithMask = false;
    bool StoreDefs = false;

    // Reads the fields of record recNo (1-based) without moving: fn runs while every field
    // shows that record, calculated fields included. Grids and exports use it.
    void ReadRecord(int recNo, const std::function<void()>& fn) const;
    // The bookmark of record recNo (1-based) without moving; empty when there is none.
    TBookmark RecordBookmark(int recNo) const;
    // While inserting: the record number the new record takes (RecordCount() + 1 when it is
    // appended); 0 otherwise. Grids show the new record there before it is posted.
    int InsertRecNo() const;

    bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0) override;
    Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) override;
    TBookmark GetBookmark() const override;
    bool BookmarkValid(const TBookmark& bookmark) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    Variant Aggregate(std::string_view function, const TField* field) const override;
    bool CanModify() const override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int CursorCount() const override;
    int CursorPos() const override;
    void SetCursorPos(int pos) override;
    bool FetchMoreRecords() override;
    void FetchAllRecords() override;
    void InternalRefresh() override;
    void InternalEdit() override;
    void InternalInsert(bool append) override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    bool InternalGotoBookmark(const TBookmark& bookmark) override;
    const std::uint8_t* ActiveRecord() const override;
    const std::uint8_t* OriginalRecord() const override;
    std::vector<std::uint8_t>& EditBuffer() override { return editBuf_; }
    const dataimpl::RecordLayout& Layout() const override;
    void DataEventHook(TDataEvent event, const void* info) override;
    void CursorOpened() override { OpenDetails(); }

private:
    struct IndexKey {
        int slot;
        bool desc;
        bool ci;
    };
    friend class TDataSetField;
    friend class ClientDataSetUpdates;

    // TableObserver.
    void RowInserted(dataimpl::RowTable& table, dataimpl::RowId row) override;
    void RowChanged(dataimpl::RowTable& table, dataimpl::RowId row) override;
    void RowRemoving(dataimpl::RowTable& table, dataimpl::RowId row) override;
    void RowRemoved(dataimpl::RowTable& table, dataimpl::RowId row) override;
    void TableReset(dataimpl::RowTable& table) override;
    void TableDestroyed(dataimpl::RowTable& table) override;
    void OthersChanged();

    const std::vector<dataimpl::RowId>& View() const;
    void BindTable(dataimpl::RowTable* table);
    void ApplyIndex();
    void BuildKeys();
    bool RowLess(dataimpl::RowId a, dataimpl::RowId b) const;
    void PlaceInIndex(dataimpl::RowId row);
    void LoadPacket(const std::string& bytes, bool first);
    void FetchPacket(bool first);
    int FindRow(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
    std::uint32_t CurrentNestedId(int slot) const;
    void FollowMaster();
    void DetachFromField();
    void OpenDetails();
    void CloseDetails();
    void AssignAutoInc();
    TClientDataSet* Master() const;
    bool HasLookupFields() const;
    TClientDataSet& UpdateRoot();

    std::shared_ptr<dataimpl::DataStore> store_;
    const dataimpl::StoreLevel* level_ = nullptr;
    dataimpl::RowTable* table_ = nullptr;
    std::vector<dataimpl::RowId> ownOrder_;
    std::vector<IndexKey> keys_;
    std::string indexName_;
    std::string indexFieldNames_;
    dataimpl::RowId curRow_ = dataimpl::kNoRow;
    mutable int pos_ = -1;
    std::vector<std::uint8_t> editBuf_;
    dataimpl::RowId editRow_ = dataimpl::kNoRow;
    bool appending_ = false;
    bool editing_ = false;  // editBuf_ holds the record being edited or inserted
    bool selfChange_ = false;
    std::shared_ptr<TProvider> provider_;
    DispatchPtr remoteServer_;
    Variant ownerData_;
    std::string applyRequest_;
    TDataSetField* dataSetField_ = nullptr;
    bool cloned_ = false;
    bool logChanges_ = true;
};

}  // namespace tv
