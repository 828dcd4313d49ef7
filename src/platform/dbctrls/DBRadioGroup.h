#pragma once
// TDBRadioGroup: a group box of radio buttons, one per item, over one field. The field stores
// the Values line of the chosen button (its Items line when Values has none for it).

#include <vector>

#include "platform/component/DataControl.h"
#include "platform/component/StringList.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/GroupBox.h"

class QRadioButton;

namespace tv {

class TDBRadioGroup : public TGroupBox, public IDataControl {
public:
    explicit TDBRadioGroup(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }
    bool ReadOnly() const noexcept { return link_.ReadOnly(); }
    void SetReadOnly(bool v) { link_.SetReadOnly(v); }
    TStrings* Items() noexcept { return &items_; }
    TStrings* Values() noexcept { return &values_; }
    int Columns() const noexcept { return columns_; }
    void SetColumns(int v);
    int ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(int index);
    // The value the chosen button stands for; empty when none is chosen.
    std::string Value() const;
    QRadioButton* Button(int index) const;

    TNotifyEvent OnChange;
    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void UpdateTexts() override;
    void Resized() override;

private:
    void Rebuild();
    void ArrangeButtons();
    void DataChange();
    void ButtonClicked(int index);
    TFieldDataLink link_{this};
    TStringList items_;
    TStringList values_;
    std::vector<QRadioButton*> buttons_;
    int columns_ = 1;
    int itemIndex_ = -1;
    bool showing_ = false;
};

}  // namespace tv
