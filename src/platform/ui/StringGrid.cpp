/*
 * Shows a TStringGrid on a read-only QTableWidget with no headers and single-row selection. Cell
 * texts, column widths and sizes live in members. Rebuild resizes the cell store, then pushes the
 * counts, row heights, every cell and the column widths to the table. Each size setter clamps its
 * value and calls Rebuild. Fixed rows and columns are shown as unselectable cells painted in the
 * button colour.
 */
#include "platform/ui/StringGrid.h"

#include <QHeaderView>
#include <QTableWidget>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Application.h"

namespace tv {

const TClassInfo& TStringGrid::StaticClass() {
    using T = TStringGrid;
    static const TClassInfo info = ClassBuilder<T>("TStringGrid", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Int("ColCount", &T::ColCount, &T::SetColCount)
                                       .Int("RowCount", &T::RowCount, &T::SetRowCount)
                                       .Int("FixedCols", &T::FixedCols, &T::SetFixedCols)
                                       .Int("FixedRows", &T::FixedRows, &T::SetFixedRows)
                                       .Int("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight)
                                       .Int("DefaultColWidth", &T::DefaultColWidth, &T::SetDefaultColWidth)
                                       .Build();
    return info;
}

TStringGrid::TStringGrid(TComponent* owner)
    : TWinControl(owner, [] {
          EnsureApplication();
          return new QTableWidget;
      }()) {
    Widget()->resize(320, 120);
    SetTabStop(true);
    QTableWidget* t = Table();
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    // Fills the table from the member defaults.
    Rebuild();
}

QTableWidget* TStringGrid::Table() const { return static_cast<QTableWidget*>(Widget()); }

void TStringGrid::SetColCount(int v) {
    // Zero or a negative count becomes 1 column; the row setter below clamps the same way.
    cols_ = std::max(1, v);
    Rebuild();
}
void TStringGrid::SetRowCount(int v) {
    rows_ = std::max(1, v);
    Rebuild();
}
void TStringGrid::SetFixedCols(int v) {
    // Negative fixed counts become 0; there is no upper bound against the column or row count.
    fixedCols_ = std::max(0, v);
    Rebuild();
}
void TStringGrid::SetFixedRows(int v) {
    fixedRows_ = std::max(0, v);
    Rebuild();
}
void TStringGrid::SetDefaultRowHeight(int v) {
    rowHeight_ = std::max(1, v);
    // Also sets the table's default section size, although Rebuild sets each row's height as well.
    Table()->verticalHeader()->setDefaultSectionSize(rowHeight_);
    Rebuild();
}
void TStringGrid::SetDefaultColWidth(int v) {
    defaultColWidth_ = std::max(1, v);
    Rebuild();
}

int TStringGrid::ColWidth(int col) const {
    // A stored width of 0, or no stored width, means the default. With widths_ {0, 80} and a
    // default of 64, column 0 gives 64 and column 1 gives 80.
    return col >= 0 && col < static_cast<int>(widths_.size()) && widths_[col] > 0 ? widths_[col] : defaultColWidth_;
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= cols_) return;
    if (static_cast<int>(widths_.size()) < cols_) widths_.resize(cols_, 0);
    // A negative width is stored as 0, which brings back the default width.
    widths_[col] = std::max(0, width);
    Table()->setColumnWidth(col, ColWidth(col));
}

int TStringGrid::Row() const {
    const int r = Table()->currentRow();
    // A current row inside the fixed rows, or -1 when no row is current, reports the first
    // non-fixed row, capped at the last row. With 1 fixed row out of 5 and no current row, min(1,
    // 4) gives 1.
    return r >= fixedRows_ ? r : std::min(fixedRows_, rows_ - 1);
}

std::string TStringGrid::Cell(int col, int row) const {
    // Reads out of range give an empty string.
    if (row < 0 || row >= static_cast<int>(cells_.size()) || col < 0 || col >= static_cast<int>(cells_[row].size())) return {};
    return cells_[row][col];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
    // Writes outside ColCount and RowCount are ignored; inside them, cells_ has that size after
    // Rebuild.
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    cells_[row][col] = text;
    ShowCell(col, row);
}

void TStringGrid::ShowCell(int col, int row) {
    QTableWidget* t = Table();
    QTableWidgetItem* item = t->item(row, col);
    // An item is created the first time its cell is shown, and only once per cell.
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, col, item);
    }
    // A QTableWidgetItem shows its text as it is: tags in a text stay visible characters.
    item->setText(Decode(cells_[row][col]));
    const bool fixed = row < fixedRows_ || col < fixedCols_;
    item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (fixed) item->setBackground(t->palette().color(QPalette::Button));
}

void TStringGrid::UpdateTexts() { Rebuild(); }

void TStringGrid::Rebuild() {
    QTableWidget* t = Table();
    if (!t) return;
    // Shrinking drops the texts of removed cells and growing adds empty ones. widths_ only ever
    // grows, so a removed column's width returns if the column comes back.
    cells_.resize(rows_);
    for (auto& r : cells_) r.resize(cols_);
    if (static_cast<int>(widths_.size()) < cols_) widths_.resize(cols_, 0);
    t->setColumnCount(cols_);
    t->setRowCount(rows_);
    for (int r = 0; r < rows_; ++r) {
        t->setRowHeight(r, rowHeight_);
        for (int c = 0; c < cols_; ++c) ShowCell(c, r);
    }
    for (int c = 0; c < cols_; ++c) t->setColumnWidth(c, ColWidth(c));
}

}  // namespace tv
