/*
 * Implements the generic look-up window: a filter line, a list of rows fetched for that filter,
 * and an answer of one or several chosen rows. Open stores the fetch callback and runs Requery,
 * which asks it for column names, titles and rows, keeps them in columns_, titles_ and rows_,
 * reapplies any sort and calls ShowRows to rebuild the list and the status line. Typing in the
 * filter queries again, header clicks sort through SortBy, and ChosenRows maps the list's
 * selection back to the stored rows, whose order the list always mirrors.
 */
#include "LookupWinCF.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/text/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "res/LookupWinCF.h"

namespace tv {

namespace {

std::vector<std::string> Texts(const Variant& v) {
    std::vector<std::string> out;
    // A value that is not an array gives no texts; the bounds come from the array, so any lower
    // bound works.
    if (!v.IsArray()) return out;
    for (int i = v.LowBound(1); i <= v.HighBound(1); ++i) out.push_back(VarToStr(v[i]));
    return out;
}

}  // namespace

const TClassInfo& TfrmLookupWin::StaticClass() {
    using T = TfrmLookupWin;
    static const TClassInfo info = ClassBuilder<T>("TfrmLookupWin", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::LookupWinCF)
                                       .Field("lblFilter", &T::lblFilter)
                                       .Field("edFilter", &T::edFilter)
                                       .Field("lvRows", &T::lvRows)
                                       .Field("lblStatus", &T::lblStatus)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("edFilterChange", &T::edFilterChange)
                                       .Method("lvRowsDblClick", &T::lvRowsDblClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("btnCancelClick", &T::btnCancelClick)
                                       .Build();
    return info;
}

TfrmLookupWin::TfrmLookupWin(TComponent* owner) : THostDialog(owner) {}

void TfrmLookupWin::Open(Fetch fetch, const std::string& filter, bool several) {
    fetch_ = std::move(fetch);
    several_ = several;
    QTreeWidget* tree = lvRows->Tree();
    tree->setSelectionMode(several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    tree->header()->setSectionsClickable(true);
    tree->header()->setSortIndicatorShown(false);
    // A header click sorts by that column; clicking the same column again reverses the order.
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree,
                     [this](int section) { RunGuarded([&] { SortBy(section); }); });
    // opening_ makes edFilterChange skip its query while the text is set here, so exactly one
    // explicit Requery follows each change.
    opening_ = true;
    edFilter->SetText(ToScreen(filter));
    opening_ = false;
    Requery();
    if (rows_.empty() && !filter.empty()) {
        // The field's text matched nothing: offer everything rather than an empty list.
        opening_ = true;
        edFilter->SetText("");
        opening_ = false;
        Requery();
    }
    edFilter->SelectAll();
    SetActiveControl(edFilter);
}

void TfrmLookupWin::SelectValue(int column, const std::string& value) {
    // A negative column or an empty value selects nothing. Otherwise the first row whose cell text
    // equals the value becomes current; blank cells never match, and no match leaves the cursor
    // where it was.
    if (column < 0 || value.empty()) return;
    const std::size_t c = static_cast<std::size_t>(column);
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (c < rows_[r].size() && !rows_[r][c].IsBlank() && VarToStr(rows_[r][c]) == value) {
            SetCurrentRow(static_cast<int>(r));
            return;
        }
}

void TfrmLookupWin::Requery() {
    if (!fetch_) return;
    columns_.clear();
    titles_.clear();
    rows_.clear();
    lastError_.clear();
    try {
        // The fetch gets the filter in the data's code page and must answer an array of at least
        // three elements: the column names, their titles, then an array of rows, each an array of
        // cell values. Any other answer leaves the list empty.
        const Variant data = fetch_(FromScreen(edFilter->Text()));
        if (data.IsArray() && data.ElementCount() >= 3) {
            const int lo = data.LowBound(1);
            columns_ = Texts(data[lo]);
            titles_ = Texts(data[lo + 1]);
            const Variant rows = data[lo + 2];
            if (rows.IsArray())
                for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) {
                    const Variant row = rows[r];
                    std::vector<Variant> values;
                    if (row.IsArray())
                        for (int c = row.LowBound(1); c <= row.HighBound(1); ++c) values.push_back(row[c]);
                    rows_.push_back(std::move(values));
                }
        }
    } catch (const std::exception& e) {
        // The window stays usable: the user may change the filter or cancel.
        lastError_ = e.what();
    }
    // SortBy flips the direction when called for the current column, so the column is forgotten
    // first: one call sorts ascending and a second one restores descending. A list sorted
    // descending on column 2 comes back sorted the same way after the filter changes.
    if (sortColumn_ >= 0) {
        const int c = sortColumn_;
        sortColumn_ = -1;
        const bool desc = sortDescending_;
        sortDescending_ = false;
        SortBy(c);
        if (desc) SortBy(c);
    }
    ShowRows(0);
    // Set after ShowRows so the error replaces the count in the status line.
    if (!lastError_.empty()) lblStatus->SetCaption(LangText("sFailed", "查询失败: ") + lastError_);
}

void TfrmLookupWin::ShowRows(int keepRow) {
    // The update handlers of the items and the columns are detached during the bulk fill and put
    // back afterwards, so the adds do not each fire them.
    auto rebuild = std::exchange(lvRows->Items()->OnUpdate, nullptr);
    auto rebuildColumns = std::exchange(lvRows->Columns()->OnUpdate, nullptr);
    lvRows->Columns()->Clear();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        auto* col = static_cast<TListColumn*>(lvRows->Columns()->Add());
        // A missing or empty title falls back to the column's name.
        col->SetCaption(ToScreen(c < titles_.size() && !titles_[c].empty() ? titles_[c] : columns_[c]));
        col->SetWidth(100);
    }
    lvRows->Items()->Clear();
    for (const auto& row : rows_) {
        auto* item = static_cast<TListItem*>(lvRows->Items()->Add());
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string text = ToScreen(row[c].IsBlank() ? std::string() : VarToStr(row[c]));
            if (c == 0) item->SetCaption(text);
            else item->SubItems()->Add(text);
        }
    }
    lvRows->Columns()->OnUpdate = rebuildColumns;
    lvRows->Items()->OnUpdate = rebuild;
    lvRows->SetColumnsAutoSize(true);
    QHeaderView* header = lvRows->Tree()->header();
    for (int c = 0; c + 1 < header->count(); ++c)  // room around the widest text; the last one stretches
        lvRows->Tree()->setColumnWidth(c, std::max(lvRows->Tree()->columnWidth(c) + 16, 64));
    header->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ >= 0) header->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // keepRow is clamped to the rows there are, so a cursor on row 9 of a list now holding 5 rows
    // lands on row 4.
    if (!rows_.empty()) SetCurrentRow(std::clamp(keepRow, 0, static_cast<int>(rows_.size()) - 1));
    std::string status = Format(LangText("sCount", "共 %d 笔"), {static_cast<int>(rows_.size())});
    if (!note_.empty()) status += "  " + note_;
    lblStatus->SetCaption(status);
}

void TfrmLookupWin::SetNote(const std::string& screenText) {
    note_ = screenText;
    ShowRows(CurrentRow());
}

void TfrmLookupWin::SortBy(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    // A new column sorts ascending; the same column again reverses the direction.
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : false;
    sortColumn_ = column;
    const std::size_t c = static_cast<std::size_t>(column);
    const bool desc = sortDescending_;
    // stable_sort keeps the fetched order among equal values, and a row too short for the column
    // compares as an empty value.
    std::stable_sort(rows_.begin(), rows_.end(), [c, desc](const std::vector<Variant>& a, const std::vector<Variant>& b) {
        const Variant& x = c < a.size() ? a[c] : Variant();
        const Variant& y = c < b.size() ? b[c] : Variant();
        const int cmp = Variant::Compare(x, y);
        return desc ? cmp > 0 : cmp < 0;
    });
    ShowRows(0);
}

int TfrmLookupWin::CurrentRow() const {
    QTreeWidget* tree = lvRows->Tree();
    if (QTreeWidgetItem* item = tree->currentItem()) return tree->indexOfTopLevelItem(item);
    // The list shows its items anew when its texts change (fonts, conversions), which drops the
    // cursor but keeps the choice: the cursor is then on the first chosen row, else the first.
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->isSelected()) return r;
    // -1 only when there are no rows; otherwise a list with no cursor and no choice counts as
    // being on the first row.
    return rows_.empty() ? -1 : 0;
}

void TfrmLookupWin::SetCurrentRow(int row) {
    QTreeWidget* tree = lvRows->Tree();
    QTreeWidgetItem* item = tree->topLevelItem(row);
    // An index outside the list finds no item and changes nothing.
    if (!item) return;
    // Moving the cursor with the keys replaces a single choice; several stay as the user made them.
    tree->setCurrentItem(item, 0,
                         several_ ? QItemSelectionModel::NoUpdate
                                  : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollToItem(item);
}

std::vector<std::vector<Variant>> TfrmLookupWin::ChosenRows() const {
    std::vector<std::vector<Variant>> out;
    // With several allowed, the answer is the marked rows in list order. When none is marked, or
    // only one may be chosen, it is the current row alone.
    if (several_)
        for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
            if (lvRows->Selected(r)) out.push_back(rows_[static_cast<std::size_t>(r)]);
    if (out.empty() && CurrentRow() >= 0) out.push_back(rows_[static_cast<std::size_t>(CurrentRow())]);
    return out;
}

void TfrmLookupWin::Choose() {
    // With nothing to choose, as in an empty list, the window stays open.
    if (ChosenRows().empty()) return;
    SetModalResult(mrOk);
}

void TfrmLookupWin::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    switch (key) {
    case VK_RETURN:
        key = 0;
        Choose();
        return;
    case VK_ESCAPE:
        key = 0;
        SetModalResult(mrCancel);
        return;
    case VK_SPACE:
        // Ctrl+Space marks a row; with one row to choose it does nothing, not even type a blank.
        if (!shift.Contains(ssCtrl)) return;
        key = 0;
        if (several_ && CurrentRow() >= 0) lvRows->SetSelected(CurrentRow(), !lvRows->Selected(CurrentRow()));
        return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        // From the filter the keys move the list's cursor, so the hands stay on the keyboard.
        if (edFilter->Focused() && !rows_.empty()) {
            // A page is the list's height in 20-pixel rows less two, and at least one: 300 pixels
            // give 13 rows. The new row is clamped to the list's ends.
            const int page = std::max(1, lvRows->Height() / 20 - 2);
            const int step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -page : page;
            key = 0;
            SetCurrentRow(std::clamp(CurrentRow() + step, 0, static_cast<int>(rows_.size()) - 1));
        }
        return;
    default:
        return;
    }
}

void TfrmLookupWin::edFilterChange(TObject*) {
    // Each change of the filter text queries again, except the changes Open makes itself.
    if (!opening_) Requery();
}

void TfrmLookupWin::lvRowsDblClick(TObject*) { Choose(); }
void TfrmLookupWin::btnOKClick(TObject*) { Choose(); }
void TfrmLookupWin::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
