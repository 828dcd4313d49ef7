#pragma once
// TDBComboBox: a combo box showing one field's text; picking or typing changes the field when
// the focus leaves or before a post.

#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/ComboBox.h"

namespace tv {

class TDBComboBox : public TComboBox, public IDataControl {
public:
    explicit TDBComboBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }
    TField* Field() const noexcept { return link_.Field(); }
    bool ReadOnly() const noexcept { return link_.ReadOnly(); }
    void SetReadOnly(bool v);

    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    // The value the field stores for what the combo shows, and the reverse.
    virtual std::string StoredValue() const { return Text(); }
    virtual void ShowValue(const std::string& fieldText) { SetText(fieldText); }
    void DataChange();
    void UpdateData();
    // New items show the field's value again; the refill itself changes nothing in the record.
    void ItemsFilled() override {
        if (DataControlField()) DataChange();
    }
    // True while the control is showing the field (its changes are not the user's).
    bool Showing() const noexcept { return showing_; }

private:
    void UserChanged();
    void EditingChange();
    TFieldDataLink link_{this};
    bool showing_ = false;
};

}  // namespace tv
