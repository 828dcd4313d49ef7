#pragma once
// TListView: a list in report style, one row per item and one column per column; an item's
// Caption fills the first column and its SubItems the next ones. Columns and Items are
// collections, so resources, language packages ("Items_3", "Columns_2") and the code converter
// reach their texts as they do on any list view.

#include <string>
#include <vector>

#include "platform/component/Collection.h"
#include "platform/component/StringList.h"
#include "platform/ui/WinControl.h"

class QTreeWidget;

namespace tv {

class TListColumn : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& v);
    int Width() const noexcept { return width_; }
    void SetWidth(int v);

private:
    std::string caption_;
    int width_ = 50;
};

class TListItem : public TCollectionItem {
public:
    explicit TListItem(TCollection* collection);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& v);
    TStrings* SubItems() noexcept { return &subItems_; }
    const TStrings& SubItems() const noexcept { return subItems_; }

private:
    std::string caption_;
    TStringList subItems_;
};

using TLVSelectItemEvent = TEvent<TObject*, TListItem*, bool>;

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    QTreeWidget* Tree() const;
    TCollection* Columns() noexcept { return &columns_; }
    TCollection* Items() noexcept { return &items_; }
    TListColumn* Column(int index) const { return static_cast<TListColumn*>(columns_.Items(index)); }
    TListItem* Item(int index) const { return static_cast<TListItem*>(items_.Items(index)); }
    bool ShowColumnHeaders() const noexcept { return showHeaders_; }
    void SetShowColumnHeaders(bool v);
    bool HideSelection() const noexcept { return hideSelection_; }
    void SetHideSelection(bool v);
    // Each column as wide as its widest text (else the column's Width).
    bool ColumnsAutoSize() const noexcept { return autoSize_; }
    void SetColumnsAutoSize(bool v);
    bool Selected(int index) const;
    void SetSelected(int index, bool on);

    // An item selected or unselected, by the user or by code (not by a rebuild).
    TLVSelectItemEvent OnSelectItem;

protected:
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    // Shows the columns and items again, keeping the selection by row.
    void Rebuild();

private:
    TCollection columns_;
    TCollection items_;
    bool showHeaders_ = true;
    bool hideSelection_ = true;
    bool autoSize_ = false;
    int rebuilding_ = 0;
    std::vector<bool> shownSelection_;
};

}  // namespace tv
