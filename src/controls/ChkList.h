#pragma once
// TFCheckListBox: a list box whose items carry a check flag, drawn as a mark in a box at the
// left of each item (CheckStyle picks the marks; 0 or less draws no box). A left press inside
// an item's box, or Space on the current item, toggles its flag; every change of a flag fires
// OnCheck, also when the value stays the same.

#include <vector>

#include "platform/ui/ListBox.h"

class QPainter;
class QRect;

namespace tv {

using TCheckEvent = TEvent<TObject*, int>;

class TFCheckListBox : public TListBox {
public:
    explicit TFCheckListBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int ItemHeight() const noexcept { return itemHeight_; }
    void SetItemHeight(int v);
    int BoxSize() const noexcept { return boxSize_; }
    void SetBoxSize(int v);  // held below ItemHeight
    TColor BarColor() const noexcept { return barColor_; }
    void SetBarColor(TColor c);
    int CheckStyle() const noexcept { return checkStyle_; }
    void SetCheckStyle(int v);
    bool Checked(int index) const;
    void SetChecked(int index, bool v);
    virtual void ClickCheck(int index) { OnCheck(this, index); }

    // The box of the item whose rectangle is itemRect.
    QRect BoxRect(const QRect& itemRect) const;
    // The x where the item's text starts.
    int TextLeft(const QRect& itemRect) const;
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected);

    TCheckEvent OnCheck;

protected:
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void Refresh();
    std::vector<bool> checked_;
    int itemHeight_ = 24;
    int boxSize_ = 18;
    TColor barColor_ = RGB(153, 180, 209);
    int checkStyle_ = 1;
};

}  // namespace tv
