/*
 * Implements the data-set field: it hands out its nested detail data set, making an owned one on
 * first use, and shows a placeholder text instead of a value.
 */
#include "platform/data/DataSetField.h"

#include "platform/data/ClientDataSet.h"

namespace tv {

TDataSetField::TDataSetField() : TField(ftDataSet, 0) {}

TDataSetField::~TDataSetField() {
    // Detaches every follower so none keeps a pointer to this field once it is destroyed.
    for (TClientDataSet* d : followers_) d->dataSetField_ = nullptr;
    followers_.clear();
    nested_ = nullptr;
    owned_.reset();
}

TClientDataSet& TDataSetField::NestedDataSet() {
    if (!nested_) {
        owned_ = std::make_unique<TClientDataSet>();
        owned_->SetDataSetField(this);
    }
    return *nested_;
}

Variant TDataSetField::AsVariant() const {
    AccessError("Variant");
}

void TDataSetField::GetText(std::string& text, bool displayText) const {
    text = displayText ? "(DATASET)" : "(DataSet)";
}

}  // namespace tv
