/*
 * Keeps a data source's cached state in step with its data set and its enabled flag, and fans data
 * events out to the links before calling its own handlers. SetDataSet and SetEnabled both end in
 * UpdateState, which tells the links and OnStateChange only when the state really differs. Every
 * loop over the links walks a copy of the list, so a link that detaches during the call does not
 * break the loop.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

#include "platform/data/DataLink.h"
#include "platform/data/DataSet.h"

namespace tv {

TDataSource::TDataSource(std::string name) : name_(std::move(name)) {}

TDataSource::~TDataSource() {
    // The owner of the handlers may be going away too.
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    // Runs after the handlers are cleared, so the drop to inactive reaches only the links.
    SetDataSet(nullptr);
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AddDataSource(this);
    UpdateState();
    // The links' data set changed even when both states are alike.
    if (state_ != dsInactive)
        for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(deDataSetChange, nullptr);
}

void TDataSource::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    UpdateState();
}

void TDataSource::Edit() {
    if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const { return dataSet_ == dataSet; }

void TDataSource::UpdateState() {
    const TDataSetState s = (enabled_ && dataSet_) ? dataSet_->State() : dsInactive;
    if (s == state_) return;
    state_ = s;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->UpdateState();
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, const void* info) {
    // deUpdateState re-reads the data set's state even while inactive; every other event is
    // dropped while this source shows inactive, for example when disabled.
    if (event == deUpdateState) return UpdateState();
    if (state_ == dsInactive) return;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(event, info);
    switch (event) {
        case deFieldChange:
            // For a field change, info carries the changed TField.
            if (OnDataChange) OnDataChange(*this, static_cast<TField*>(const_cast<void*>(info)));
            break;
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange) OnDataChange(*this, nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        default: break;
    }
}

void TDataSource::AddLink(TDataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

}  // namespace tv
