#pragma once
// TwwDBComboBox: the grid package's combo box. With MapList on, each item is "text<TAB>code":
// the list shows the text and the field stores the code (a field holding a code that no item
// has shows the code itself). With MapList off an item is shown and stored whole. Without
// items of its own it takes those of the combo its field's control type names.

#include "platform/component/StringList.h"
#include "platform/dbctrls/DBComboBox.h"

namespace tv {

class TwwDBComboBox : public TDBComboBox {
public:
    explicit TwwDBComboBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // The items as written ("text<TAB>code" with MapList); the list shows their text part.
    TStrings* MapItems() noexcept { return &mapItems_; }
    bool MapList() const noexcept { return mapList_; }
    void SetMapList(bool v);
    // The text shown for a stored code, and the code stored for a shown text.
    std::string DisplayOf(const std::string& code) const;
    std::string CodeOf(const std::string& text) const;

protected:
    std::string StoredValue() const override;
    void ShowValue(const std::string& fieldText) override;

private:
    void FillShownItems();
    void ShowItems();
    // The items in use: its own, else those of the owner's combo that the field's control type
    // names ("F;CustomEdit;cboX"), mapped as the grid maps them.
    const TStrings& Map() const;
    bool Mapped() const;
    TStringList mapItems_;
    bool mapList_ = false;
};

}  // namespace tv
