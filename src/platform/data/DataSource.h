#pragma once
// TDataSource: the go-between of one data set and the controls linked to it. It passes every
// data event to its links, reports state changes (OnStateChange) and record or field changes
// (OnDataChange, with the field for a field change), and asks for pending control values before
// a post (OnUpdateData). A disabled source shows its links an inactive data set.

#include <functional>
#include <string>
#include <vector>

#include "platform/data/DataTypes.h"

namespace tv {

class TDataSet;
class TDataLink;
class TField;

class TDataSource {
public:
    explicit TDataSource(std::string name = {});
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool AutoEdit = true;
    TDataSetState State() const { return state_; }
    // The data set goes into edit state when AutoEdit is on and it is browsing.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;

    std::function<void(TDataSource& sender, TField* field)> OnDataChange;
    std::function<void(TDataSource& sender)> OnStateChange;
    std::function<void(TDataSource& sender)> OnUpdateData;

    // For the data set and the links.
    void DataEvent(TDataEvent event, const void* info);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    int LinkCount() const { return static_cast<int>(links_.size()); }

private:
    void UpdateState();

    std::string name_;
    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> links_;
};

}  // namespace tv
