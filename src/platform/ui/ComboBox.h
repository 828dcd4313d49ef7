#pragma once
// Combo boxes: an edit with a drop-down list (csDropDown) or a pick list only
// (csDropDownList). OnChange fires when the user edits the text or picks an item.

#include "platform/component/StringList.h"
#include "platform/ui/WinControl.h"

class QComboBox;

namespace tv {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TStrings* Items() noexcept { return &items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    TComboBoxStyle Style() const noexcept { return style_; }
    void SetStyle(TComboBoxStyle s);
    int DropDownCount() const noexcept { return dropDownCount_; }
    void SetDropDownCount(int v);
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; }
    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool v) { sorted_ = v; }
    const std::string& ImeName() const noexcept { return imeName_; }
    void SetImeName(const std::string& v) { imeName_ = v; }

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    QComboBox* Combo() const;

protected:
    const std::string& GetText() const override;
    void SetTextValue(const std::string& text) override;
    void UpdateTexts() override;
    // After the items were filled again (a program's assignment, a new font or code page);
    // nothing the refill did was the user's choice.
    virtual void ItemsFilled() {}
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    void FillItems();
    TStringList items_;
    mutable std::string textCache_;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    bool sorted_ = false;
    std::string imeName_;
    bool updating_ = false;
};

}  // namespace tv
