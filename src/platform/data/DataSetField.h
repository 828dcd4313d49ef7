#pragma once
// A data-set field: its value in each master row is the set of lines nested in that row. The
// detail data set that shows the lines names this field as its DataSetField; changes of the
// lines travel in the master's change log.

#include <memory>
#include <vector>

#include "platform/data/Field.h"

namespace tv {

class TClientDataSet;

class TDataSetField : public TField {
public:
    TDataSetField();
    ~TDataSetField() override;

    // The detail data set bound to this field; one owned by the field is made on first use
    // when no data set names the field.
    TClientDataSet& NestedDataSet();
    TClientDataSet* AttachedDataSet() const { return nested_; }

    std::string AsString() const override { return "(DATASET)"; }
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TDataSetField"; }

protected:
    void GetText(std::string& text, bool displayText) const override;

private:
    friend class TClientDataSet;
    TClientDataSet* nested_ = nullptr;
    std::vector<TClientDataSet*> followers_;  // the detail and its clones
    std::unique_ptr<TClientDataSet> owned_;
};

}  // namespace tv
