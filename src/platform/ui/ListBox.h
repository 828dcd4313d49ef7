/*
 * Declares TListBox, a focusable TWinControl whose items live in its own string list and are shown
 * in a QListWidget, with single or extended selection. It paints with the window colour on the
 * Base palette role.
 */
#pragma once
// List boxes with single or multiple selection.

#include "platform/component/StringList.h"
#include "platform/ui/WinControl.h"

class QListWidget;

namespace tv {

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TStrings* Items() noexcept { return &items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool MultiSelect() const noexcept { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool v) { sorted_ = v; }
    QListWidget* List() const;

protected:
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    // The strings shown, in order; the widget is refilled from them whenever they change.
    TStringList items_;
    bool multiSelect_ = false;
    bool sorted_ = false;
};

}  // namespace tv
