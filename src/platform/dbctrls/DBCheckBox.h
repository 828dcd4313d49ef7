#pragma once
// TDBCheckBox: a check box over one field. A boolean field is checked by its value; any other
// field's text is compared (case ignored) with the alternatives of ValueChecked and then of
// ValueUnchecked, separated by ";" (no match: grayed; null: unchecked). Checking writes the
// first alternative; grayed writes null. Without values of its own the box takes those of
// the field's "CheckBox" control type in its client data set.

#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/CheckBox.h"

namespace tv {

class TDBCheckBox : public TCheckBox, public IDataControl {
public:
    explicit TDBCheckBox(TComponent* owner);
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

    void Click() override;
    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void KeyPress(char& key) override;

private:
    void DataChange();
    void UpdateData();
    TFieldDataLink link_{this};
    // The values in use: the box's own once set, else those the field's ControlType gives.
    void Values(std::string& checked, std::string& unchecked) const;
    bool ownValues_ = false;
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
    bool showing_ = false;
};

// The state a field's value shows by the check box rules (shared with the suite's box).
TCheckBoxState FieldCheckState(const TField* field, const std::string& valueChecked,
                               const std::string& valueUnchecked);
// The values of the CheckBox control type the linked field has in its client data set, if any
// (checked and unchecked are left alone otherwise).
void ControlTypeCheckValues(const TFieldDataLink& link, std::string& checked, std::string& unchecked);
// Writes state into field by the same rules.
void WriteFieldCheckState(TField& field, TCheckBoxState state, const std::string& valueChecked,
                          const std::string& valueUnchecked);

}  // namespace tv
