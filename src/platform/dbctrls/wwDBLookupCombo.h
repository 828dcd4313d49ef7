#pragma once
// TwwDBLookupCombo: the grid package's look-up combo. The field holds a code; the list shows
// what each code means in a look-up data set (LookupTable, a data source component): the
// records' LookupField is the code, the first field named in Selected ("FIELD<Tab>width<Tab>
// title" lines, the look-up field itself when empty) the text shown. Picking an item stores its
// code; a code the look-up data set does not have picks no item and is kept as it is. The
// look-up data set is read in place, its cursor is not moved.
//
//   cbo->SetLookupTable(dsStatus); cbo->SetLookupField("CODE"); cbo->Selected()->Add("NAME");

#include <string>
#include <vector>

#include "platform/component/StringList.h"
#include "platform/dbctrls/DBComboBox.h"

namespace tv {

class TwwDBLookupCombo : public TDBComboBox {
public:
    explicit TwwDBLookupCombo(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TComponent* LookupTable() const noexcept { return lookup_.DataSourceComponent(); }
    void SetLookupTable(TComponent* source);  // EInvalidCast for a component that is no source
    const std::string& LookupField() const noexcept { return lookupField_; }
    void SetLookupField(const std::string& name);
    TStrings* Selected() noexcept { return &selected_; }
    // The code of the shown item (the field's when none is picked), and a code's meaning.
    std::string LookupValue() const { return StoredValue(); }
    std::string DisplayOf(const std::string& code);

    void Notification(TComponent* component, TOperation operation) override;

protected:
    std::string StoredValue() const override;
    void ShowValue(const std::string& fieldText) override;

private:
    std::string DisplayFieldName() const;
    void LookupChanged();
    void Refill();

    TFieldDataLink lookup_{this};
    std::string lookupField_;
    TStringList selected_;
    std::vector<std::string> codes_;  // of the items, in the look-up data set's order
    bool stale_ = true;
};

}  // namespace tv
