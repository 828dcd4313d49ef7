#pragma once
// TFDbCheckBox: the self-painted check box over one field, with the texts that mean checked
// and unchecked (ValueChecked "Y", ValueUnchecked "N"; each may list alternatives separated by
// ";"). A null field shows unchecked; a text matching neither shows grayed. A click changes
// the box only when the data set can go into edit state; leaving the box writes the field,
// and a refusal takes the focus back.

#include "controls/BtChkBox.h"
#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"

namespace tv {

class TFDbCheckBox : public TBitCheckBox, public IDataControl {
public:
    explicit TFDbCheckBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }
    TField* Field() const noexcept { return link_.Field(); }
    bool ReadOnly() const noexcept { return link_.ReadOnly(); }
    void SetReadOnly(bool v) { link_.SetReadOnly(v); }
    const std::string& ValueChecked() const noexcept { return valueChecked_; }
    void SetValueChecked(const std::string& v);
    const std::string& ValueUnchecked() const noexcept { return valueUnchecked_; }
    void SetValueUnchecked(const std::string& v);
    bool AutoCaption() const noexcept { return autoCaption_; }
    void SetAutoCaption(bool v);

    void Toggle() override;
    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void KeyPress(char& key) override;

private:
    void DataChange();
    TFieldDataLink link_{this};
    // Its own values once set, else the field's CheckBox control type's.
    void Values(std::string& checked, std::string& unchecked) const;
    bool ownValues_ = false;
    std::string valueChecked_ = "Y";
    std::string valueUnchecked_ = "N";
    bool autoCaption_ = true;
};

}  // namespace tv
