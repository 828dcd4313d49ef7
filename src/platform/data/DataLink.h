#pragma once
// TDataLink: how a control (an edit, a grid, a label) hears about its data source's data set.
// Controls derive from it and override the notifications they need:
//
//   ActiveChanged     the data set opened or closed (or the source was enabled or disabled)
//   EditingChanged    the data set entered or left edit/insert state
//   DataSetChanged    the records changed as a whole (open, post, refresh, re-enabled controls)
//   DataSetScrolled   the current record moved by a distance
//   RecordChanged     a field of the current record changed (nullptr: the whole record)
//   LayoutChanged     fields were shown, hidden, relabelled or moved
//   UpdateData        write what the control holds into its field (before a post)
//   FocusControl      focus the control that shows the field, then clear the reference
//   CheckBrowseMode   the data set is about to leave edit mode
//
// By default DataSetScrolled and LayoutChanged call DataSetChanged, and DataSetChanged calls
// RecordChanged(nullptr), as the class library does.

#include "platform/data/DataTypes.h"

namespace tv {

class TDataSet;
class TDataSource;
class TField;

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);

    // Puts the data set into edit state through the source's AutoEdit; true when editing.
    bool Edit();
    // Asks this link to write its control's value (UpdateData), as a post does.
    void UpdateRecord();

    // Called by the data source.
    void DataEvent(TDataEvent event, const void* info);
    void UpdateState();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance);
    virtual void EditingChanged() {}
    virtual void FocusControl(TField*& field) { (void)field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { (void)field; }
    virtual void UpdateData() {}

private:
    TDataSource* source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
};

}  // namespace tv
