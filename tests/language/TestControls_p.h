/*
 * Test doubles for the UI controls that are handled by kind: each class builds one class-info
 * record (class name, parent class, published properties with getters and setters) through
 * ClassBuilder, and ClassType returns it, so code that walks published properties by class name
 * sees these doubles as it sees the real controls. Texts are held in collection items or
 * TStringList members, which are published as object properties. The grids expose their cells
 * through the ICellTexts and IAlignedCellTexts interfaces. Tests fill the controls through plain
 * public fields and helpers such as AddColumn, AddItem and AddNode.
 */
#pragma once
// Small components with the class names and published properties of the controls that the
// language packages and the code converter treat by kind (list and tree views, tab sets,
// navigators, select panels, string grids), for forms built in the tests.

#include <memory>
#include <string>
#include <vector>

#include "platform/component/CellTexts.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/Collection.h"
#include "platform/component/Component.h"
#include "platform/component/StringList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Menus.h"

namespace tv::test {

// A collection item with a text property of the given name.
template <const char* KindName, const char* PropName>
class TTextItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    // The record is a function-local static, so it is built once on the first call and every later
    // call returns the same object. C++11 and later make that first build thread-safe. Each
    // (KindName, PropName) instantiation has its own record, chained under TCollectionItem's
    // record as its parent.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TTextItem>(KindName, &TCollectionItem::StaticClass())
                                           .Text(PropName, &TTextItem::Value, &TTextItem::SetValue)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& Value() const { return value; }
    void SetValue(const std::string& v) { value = v; }
    // Public so helpers such as TListView::AddColumn can set it directly, bypassing the setter.
    std::string value;
};

// Inline constexpr arrays have one address in every translation unit, so the pointer template
// arguments below name the same instantiation everywhere. That makes TListColumn one type in each
// file that includes this header.
inline constexpr char kListColumn[] = "TListColumn";
inline constexpr char kTreeNode[] = "TTreeNode";
inline constexpr char kCaption[] = "Caption";
inline constexpr char kText[] = "Text";
using TListColumn = TTextItem<kListColumn, kCaption>;
using TTreeNode = TTextItem<kTreeNode, kText>;

class TListItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TListItem>("TListItem", &TCollectionItem::StaticClass())
                .Text("Caption", &TListItem::Caption, &TListItem::SetCaption)
                .Object<TStrings>("SubItems", [](const TListItem& i) { return const_cast<TStringList*>(&i.subItems); },
                                  nullptr)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& v) { caption = v; }
    std::string caption;
    // SubItems is published with a getter and no setter, so readers change the list's contents in
    // place.
    TStringList subItems;
};

// Each TCollection below is built with one of these factories. That is what lets the static_casts
// in AddColumn, Column, AddItem, Item, AddNode and Node treat every item as the matching type.
template <class T>
TCollection::ItemFactory Factory() {
    return [](TCollection* c) { return std::make_unique<T>(c); };
}

class TListView : public TComponent {
public:
    explicit TListView(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TListView>("TListView", &TComponent::StaticClass())
                .Object<TCollection>("Columns", [](const TListView& v) { return const_cast<TCollection*>(&v.columns); }, nullptr)
                .Object<TCollection>("Items", [](const TListView& v) { return const_cast<TCollection*>(&v.items); }, nullptr)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // columns creates its items through Factory<TListColumn>, so this cast matches; the caption
    // goes straight into the field.
    void AddColumn(const std::string& caption) { static_cast<TListColumn*>(columns.Add())->value = caption; }
    // sub is taken by value and handed to SetVector. Its default is an empty list, so an item
    // added without sub-items gets empty SubItems. The item is returned so the caller can adjust
    // it further.
    TListItem* AddItem(const std::string& caption, std::vector<std::string> sub = {}) {
        auto* item = static_cast<TListItem*>(items.Add());
        item->caption = caption;
        item->subItems.SetVector(sub);
        return item;
    }
    std::string Column(int i) const { return static_cast<TListColumn*>(columns.Items(i))->value; }
    TListItem* Item(int i) const { return static_cast<TListItem*>(items.Items(i)); }
    TCollection columns{Factory<TListColumn>()};
    TCollection items{Factory<TListItem>()};
};

class TTreeView : public TComponent {
public:
    explicit TTreeView(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TTreeView>("TTreeView", &TComponent::StaticClass())
                .Object<TCollection>("Items", [](const TTreeView& v) { return const_cast<TCollection*>(&v.nodes); }, nullptr)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // Nodes are held flat in one collection with no parent links, so the view holds a single level
    // of nodes.
    void AddNode(const std::string& text) { static_cast<TTreeNode*>(nodes.Add())->value = text; }
    std::string Node(int i) const { return static_cast<TTreeNode*>(nodes.Items(i))->value; }
    TCollection nodes{Factory<TTreeNode>()};
};

// A component with one list of texts and an integer published under given names.
class TTabSet : public TComponent {
public:
    explicit TTabSet(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TTabSet>("TTabSet", &TComponent::StaticClass())
                .Object<TStrings>("Tabs", [](const TTabSet& t) { return const_cast<TStringList*>(&t.tabs); }, nullptr)
                .Int("TabIndex", &TTabSet::TabIndex, &TTabSet::SetTabIndex)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int TabIndex() const { return tabIndex; }
    void SetTabIndex(int v) { tabIndex = v; }
    TStringList tabs;
    // Starts at -1 until a tab index is set.
    int tabIndex = -1;
};

// Publishes only Hints, one string list, for forms that carry navigator hint texts.
class TDBNavigator : public TComponent {
public:
    explicit TDBNavigator(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TDBNavigator>("TDBNavigator", &TComponent::StaticClass())
                .Object<TStrings>("Hints", [](const TDBNavigator& n) { return const_cast<TStringList*>(&n.hints); }, nullptr)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    TStringList hints;
};

// The select panel owns its list view, as the real one owns its parts.
class TSelectPanel : public TComponent {
public:
    // The list view is created with the panel as its owner. It is not among the published
    // properties below, so it is reached only through the list field.
    explicit TSelectPanel(TComponent* owner) : TComponent(owner) { list = new TListView(this); }
    // HintWord is bound through lambdas on the field because the panel has no accessor methods for
    // it.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TSelectPanel>("TSelectPanel", &TComponent::StaticClass())
                .Object<TStrings>("ChildHints", [](const TSelectPanel& p) { return const_cast<TStringList*>(&p.childHints); }, nullptr)
                .Object<TStrings>("BeginWords", [](const TSelectPanel& p) { return const_cast<TStringList*>(&p.beginWords); }, nullptr)
                .Object<TStrings>("FinalWords", [](const TSelectPanel& p) { return const_cast<TStringList*>(&p.finalWords); }, nullptr)
                .Text("HintWord", [](const TSelectPanel& p) { return p.hintWord; },
                      [](TSelectPanel& p, const std::string& v) { p.hintWord = v; })
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    TStringList childHints, beginWords, finalWords;
    std::string hintWord;
    TListView* list = nullptr;
};

class TStringGrid : public TComponent, public ICellTexts {
public:
    // cells holds cols * rows texts in row-major order; the default 2x2 grid gets 4 cells.
    explicit TStringGrid(TComponent* owner, int cols = 2, int rows = 2) : TComponent(owner), cols_(cols), rows_(rows) {
        cells.resize(static_cast<std::size_t>(cols * rows));
    }
    static const TClassInfo& StaticClass() {
        // The grid publishes no properties of its own; its texts are reached only through the
        // ICellTexts methods.
        static const TClassInfo info = ClassBuilder<TStringGrid>("TStringGrid", &TComponent::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int ColCount() const override { return cols_; }
    int RowCount() const override { return rows_; }
    // The index is r * cols_ + c. In a 2x2 grid, cell (1, 1) is cells[3] and cell (0, 1) is
    // cells[2].
    std::string Cell(int c, int r) const override { return cells[static_cast<std::size_t>(r * cols_ + c)]; }
    void SetCell(int c, int r, const std::string& t) override { cells[static_cast<std::size_t>(r * cols_ + c)] = t; }
    std::vector<std::string> cells;

private:
    int cols_, rows_;
};

class TStringAlignGrid : public TStringGrid, public IAlignedCellTexts {
public:
    // Always a 2x2 grid, since the base's default sizes are used. hints gets one slot per cell, in
    // the same row-major order as cells.
    explicit TStringAlignGrid(TComponent* owner) : TStringGrid(owner) { hints.resize(cells.size()); }
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TStringAlignGrid>("TStringAlignGrid", &TStringGrid::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // Each cell method forwards to TStringGrid, so calls through either interface read and write
    // the same cells vector.
    int ColCount() const override { return TStringGrid::ColCount(); }
    int RowCount() const override { return TStringGrid::RowCount(); }
    std::string Cell(int c, int r) const override { return TStringGrid::Cell(c, r); }
    void SetCell(int c, int r, const std::string& t) override { TStringGrid::SetCell(c, r, t); }
    // Uses the same r * ColCount() + c index as the cells, so each hint pairs with the cell at the
    // same column and row.
    std::string CellHint(int c, int r) const override { return hints[static_cast<std::size_t>(r * ColCount() + c)]; }
    void SetCellHint(int c, int r, const std::string& t) override {
        hints[static_cast<std::size_t>(r * ColCount() + c)] = t;
    }
    // The returned pointers point into this grid and stay valid only while the grid lives.
    std::vector<TPersistent*> HeldFonts() override { return {&columnFont}; }
    std::vector<TStrings*> HeldTextLists() override { return {&pickList}; }
    std::vector<std::string> hints;
    TFont columnFont;
    TStringList pickList;
};

// A popup menu whose owner drawing is published, as the class library's menus publish it.
class TOwnerDrawMenu : public TPopupMenu {
public:
    explicit TOwnerDrawMenu(TComponent* owner) : TPopupMenu(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TOwnerDrawMenu>("TOwnerDrawMenu", &TPopupMenu::StaticClass())
                .Bool("OwnerDraw", &TOwnerDrawMenu::OwnerDraw, &TOwnerDrawMenu::SetOwnerDraw)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    bool OwnerDraw() const { return ownerDraw; }
    void SetOwnerDraw(bool v) { ownerDraw = v; }
    bool ownerDraw = false;
};

// A list box style published as the class library's TListBoxStyle.
inline const TEnumInfo kListBoxStyles{{"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}};

// Publishes one property of each of three kinds: an enum named from kListBoxStyles, a string list
// and a font object.
class TStyledList : public TComponent {
public:
    explicit TStyledList(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TStyledList>("TStyledList", &TComponent::StaticClass())
                .Enum("Style", kListBoxStyles, &TStyledList::Style, &TStyledList::SetStyle)
                .Object<TStrings>("Items", [](const TStyledList& l) { return const_cast<TStringList*>(&l.items); }, nullptr)
                .Object<TFont>("TitleFont", [](const TStyledList& l) { return const_cast<TFont*>(&l.titleFont); }, nullptr)
                .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int Style() const { return style; }
    void SetStyle(int v) { style = v; }
    // The enum value is stored as a plain int.
    int style = 0;
    TStringList items;
    TFont titleFont;
};

}  // namespace tv::test
