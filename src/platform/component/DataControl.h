#pragma once
// Controls bound to data (data-aware edits and combo boxes, grids) tell passes over a whole
// form what they show, without those passes knowing the control classes: the customisation
// document writes a combo box's default into its field and lays out a grid's fields.

namespace tv {

class TDataSet;
class TField;

class IDataControl {
public:
    virtual ~IDataControl() = default;
    // The data set of the control's data source; nullptr when it has none.
    virtual TDataSet* DataControlDataSet() const = 0;
    // The field a single-field control shows; nullptr for grids and unbound controls.
    virtual TField* DataControlField() const = 0;
};

}  // namespace tv
