/*
 * Connects a control to a data source. SetDataSource moves the link from one source's link list to
 * another. UpdateState turns the source's state into the active and editing flags and calls the
 * matching hook only when a flag changes. DataEvent routes the source's notifications to the
 * overridable hooks. While UpdateRecord runs UpdateData, record and field change events are
 * ignored, so the control is not refreshed from the value it is writing.
 */
#include "platform/data/DataLink.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

namespace tv {

TDataLink::~TDataLink() {
    // Unregisters from the source so that it never notifies a destroyed link.
    if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source_ == source) return;
    if (source_) source_->RemoveLink(this);
    source_ = source;
    if (source_) source_->AddLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool on) {
    if (readOnly_ == on) return;
    readOnly_ = on;
    UpdateState();
}

bool TDataLink::Edit() {
    if (!readOnly_ && source_) source_->Edit();
    // The result is editing_ as UpdateState last set it; this method never sets it.
    return editing_;
}

void TDataLink::UpdateRecord() {
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        // updating_ is also reset on a throw, otherwise later change events would stay suppressed.
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::UpdateState() {
    const TDataSetState s = source_ ? source_->State() : dsInactive;
    const bool active = s != dsInactive;
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    const bool editing = !readOnly_ && (s == dsEdit || s == dsInsert);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataSetScrolled(int) { DataSetChanged(); }

void TDataLink::DataEvent(TDataEvent event, const void* info) {
    switch (event) {
        case deFieldChange:
        case deRecordChange:
            if (!updating_) RecordChanged(static_cast<TField*>(const_cast<void*>(info)));
            break;
        case deDataSetChange: DataSetChanged(); break;
        // A null info is treated as a scroll distance of 0.
        case deDataSetScroll: DataSetScrolled(info ? *static_cast<const int*>(info) : 0); break;
        case deLayoutChange: LayoutChanged(); break;
        case deUpdateRecord: UpdateRecord(); break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        case deFocusControl: {
            TField* f = static_cast<TField*>(const_cast<void*>(info));
            FocusControl(f);
            break;
        }
        default: break;
    }
}

}  // namespace tv
