/*
 * Shows the Columns and Items collections as a flat report in a QTreeWidget. An update to either
 * collection, a change of ColumnsAutoSize or a caption update rebuilds the whole tree, keeping
 * selection by row. A rebuild counter mutes the selection-change handler during rebuilds.
 * Afterwards the handler compares the tree's selection with the snapshot in shownSelection_ and
 * fires OnSelectItem once for each row that changed. Column widths are set after the rows exist.
 */
#include "platform/ui/ListView.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Application.h"

namespace tv {

const TClassInfo& TListColumn::StaticClass() {
    static const TClassInfo info = ClassBuilder<TListColumn>("TListColumn", &TCollectionItem::StaticClass())
                                       .Text("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
                                       .Int("Width", &TListColumn::Width, &TListColumn::SetWidth)
                                       .Build();
    return info;
}

void TListColumn::SetCaption(const std::string& v) {
    caption_ = v;
    Changed();
}

void TListColumn::SetWidth(int v) {
    width_ = v;
    Changed();
}

const TClassInfo& TListItem::StaticClass() {
    using T = TListItem;
    static const TClassInfo info =
        ClassBuilder<T>("TListItem", &TCollectionItem::StaticClass())
            .Text("Caption", &T::Caption, &T::SetCaption)
            .Object<TStrings>("SubItems", [](const T& i) { return const_cast<T&>(i).SubItems(); },
                              [](T& i, TStrings* s) {
                                  if (s) i.SubItems()->Assign(*s);
                              })
            .Build();
    return info;
}

TListItem::TListItem(TCollection* collection) : TCollectionItem(collection) {
    // An edit to an item's sub-items is reported as a change of the item itself.
    subItems_.OnChange = [this](TObject*) { Changed(); };
}

void TListItem::SetCaption(const std::string& v) {
    caption_ = v;
    Changed();
}

const TClassInfo& TListView::StaticClass() {
    using T = TListView;
    static const TClassInfo info =
        ClassBuilder<T>("TListView", &TWinControl::StaticClass())
            .Creatable()
            .Object<TCollection>("Columns", [](const T& v) { return const_cast<T&>(v).Columns(); }, nullptr)
            .Object<TCollection>("Items", [](const T& v) { return const_cast<T&>(v).Items(); }, nullptr)
            .Bool("ShowColumnHeaders", &T::ShowColumnHeaders, &T::SetShowColumnHeaders)
            .Bool("HideSelection", &T::HideSelection, &T::SetHideSelection)
            .Bool("ColumnsAutoSize", &T::ColumnsAutoSize, &T::SetColumnsAutoSize)
            .Event("OnSelectItem", &T::OnSelectItem)
            .Build();
    return info;
}

TListView::TListView(TComponent* owner)
    : TWinControl(owner,
                  [] {
                      // The widget is created inside the base-class initializer, before any member
                      // exists, and a QWidget needs an application object to exist first.
                      EnsureApplication();
                      return new QTreeWidget;
                  }()),
      columns_([](TCollection* c) { return std::make_unique<TListColumn>(c); }),
      items_([](TCollection* c) { return std::make_unique<TListItem>(c); }) {
    Widget()->resize(121, 97);  // the class library's default size
    SetTabStop(true);
    // Rows are flat, so the tree's expand indent is turned off.
    Tree()->setRootIsDecorated(false);
    Tree()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree()->setSortingEnabled(false);
    columns_.OnUpdate = [this] { Rebuild(); };
    items_.OnUpdate = [this] { Rebuild(); };
    // Applies the hidden-selection palette once; setting the field alone would leave the palette
    // unchanged.
    SetHideSelection(true);
    // The first rebuild gives the tree one column even while Columns is empty.
    Rebuild();
    QObject::connect(Tree(), &QTreeWidget::itemSelectionChanged, Tree(), [this] {
        // clear() and setSelected during a rebuild emit this signal; those emissions are ignored,
        // and Rebuild takes a fresh snapshot instead.
        if (rebuilding_) return;
        QTreeWidget* tree = Tree();
        std::vector<bool> now;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) now.push_back(tree->topLevelItem(i)->isSelected());
        const std::vector<bool> before = std::exchange(shownSelection_, now);
        for (std::size_t i = 0; i < now.size() && static_cast<int>(i) < items_.Count(); ++i)
            if (now[i] != (i < before.size() && before[i])) {
                TListItem* item = Item(static_cast<int>(i));
                const bool on = now[i];
                RunGuarded([&] { OnSelectItem(this, item, on); });
            }
    });
}

QTreeWidget* TListView::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

void TListView::SetShowColumnHeaders(bool v) {
    showHeaders_ = v;
    Tree()->setHeaderHidden(!v);
}

// Without focus a hidden selection is drawn in the base colours.
void TListView::SetHideSelection(bool v) {
    hideSelection_ = v;
    QPalette p = Tree()->palette();
    if (v) {
        // Drawing the unfocused selection in the base and text colours makes it invisible.
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    } else {
        // Copying the active colours makes the selection look the same with or without focus.
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    }
    Tree()->setPalette(p);
}

void TListView::SetColumnsAutoSize(bool v) {
    autoSize_ = v;
    Rebuild();
}

bool TListView::Selected(int index) const {
    // topLevelItem gives null for an out-of-range index, so the result is false rather than an
    // error.
    QTreeWidgetItem* item = Tree()->topLevelItem(index);
    return item && item->isSelected();
}

void TListView::SetSelected(int index, bool on) {
    // An out-of-range index is ignored. A change made here goes through the selection signal and
    // so fires OnSelectItem.
    if (QTreeWidgetItem* item = Tree()->topLevelItem(index)) item->setSelected(on);
}

void TListView::UpdateTexts() { Rebuild(); }

void TListView::Rebuild() {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    std::vector<bool> selected;
    // The selection is recorded by row before clear() discards the items.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) selected.push_back(tree->topLevelItem(i)->isSelected());
    ++rebuilding_;
    tree->clear();
    // At least one column is kept so captions still show when no columns are defined.
    const int columns = std::max(1, columns_.Count());
    tree->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns_.Count(); ++c) headers << Decode(Column(c)->Caption());
    // With no columns, the existing header labels are left as they are.
    if (!headers.isEmpty()) tree->setHeaderLabels(headers);
    for (int i = 0; i < items_.Count(); ++i) {
        const TListItem* it = Item(i);
        auto* row = new QTreeWidgetItem(tree);
        row->setText(0, Decode(it->Caption()));
        // Sub-items beyond the last column are dropped. For example, with 3 columns and 4
        // sub-items, only the first 2 are shown.
        for (int s = 0; s < it->SubItems().Count() && s + 1 < columns; ++s) row->setText(s + 1, Decode(it->SubItems().Strings(s)));
        if (static_cast<std::size_t>(i) < selected.size() && selected[static_cast<std::size_t>(i)]) row->setSelected(true);
    }
    // The snapshot is taken from the tree itself, so the next selection signal is compared with
    // what is actually shown.
    shownSelection_.clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) shownSelection_.push_back(tree->topLevelItem(i)->isSelected());
    --rebuilding_;
    // Widths are set after the rows are filled, so resizeColumnToContents measures their text.
    for (int c = 0; c < columns_.Count(); ++c) {
        if (autoSize_) tree->resizeColumnToContents(c);
        else tree->setColumnWidth(c, Column(c)->Width());
    }
}

}  // namespace tv
