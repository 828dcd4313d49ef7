/*
 * Shows a TStringList in a QListWidget. The string list is the source of truth: every change to it
 * refills the widget, keeping selection by row position. ItemIndex and selection reads and writes
 * go straight to the widget, while index checks use the string list's count. A click on an item
 * fires Click inside RunGuarded.
 */
#include "platform/ui/ListBox.h"

#include <QListWidget>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TListBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TListBox>("TListBox", &TWinControl::StaticClass())
            .Creatable()
            .Object<TStrings>("Items", [](const TListBox& c) { return const_cast<TListBox&>(c).Items(); },
                              [](TListBox& c, TStrings* s) {
                                  // Assigning copies the strings into the list box's own list; a
                                  // null list is ignored.
                                  if (s) c.Items()->Assign(*s);
                              })
            .Int("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex)
            .Bool("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect)
            .Bool("Sorted", &TListBox::Sorted, &TListBox::SetSorted)
            .Build();
    return info;
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner, NewWidget<QListWidget>()) {
    Widget()->resize(121, 97);  // the class library's default size
    SetTabStop(true);
    // Every change to the strings refills the whole widget.
    items_.OnChange = [this](TObject*) { UpdateTexts(); };
    QObject::connect(List(), &QListWidget::itemClicked, [this] { RunGuarded([this] { Click(); }); });
}

QListWidget* TListBox::List() const { return static_cast<QListWidget*>(Widget()); }

void TListBox::UpdateTexts() {
    if (!List()) return;
    // Selection is kept by row number, not by text. For example, if rows 1 and 3 were selected,
    // rows 1 and 3 are selected again after the refill, whatever they now hold; rows past the new
    // count are dropped.
    std::vector<bool> selected;
    for (int i = 0; i < List()->count(); ++i) selected.push_back(List()->item(i)->isSelected());
    List()->clear();
    for (int i = 0; i < items_.Count(); ++i) {
        List()->addItem(Decode(items_.Strings(i)));
        if (i < static_cast<int>(selected.size()) && selected[i]) List()->item(i)->setSelected(true);
    }
}

int TListBox::ItemIndex() const { return List() ? List()->currentRow() : -1; }

void TListBox::SetItemIndex(int index) {
    // An out-of-range index clears the current row. For example, index 5 with three items gives
    // -1.
    if (List()) List()->setCurrentRow(index >= 0 && index < items_.Count() ? index : -1);
}

void TListBox::SetMultiSelect(bool v) {
    multiSelect_ = v;
    if (List()) List()->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
    // The bounds come from the string list, so an index is checked even when there is no widget,
    // in which case the result is false.
    if (index < 0 || index >= items_.Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    QListWidgetItem* item = List() ? List()->item(index) : nullptr;
    return item && item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
    if (index < 0 || index >= items_.Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    if (QListWidgetItem* item = List() ? List()->item(index) : nullptr) item->setSelected(selected);
}

// Counts the widget's selected rows, and gives 0 when there is no widget.
int TListBox::SelCount() const { return List() ? static_cast<int>(List()->selectedItems().size()) : 0; }

}  // namespace tv
