#pragma once
// TStringGrid: a read-only grid of texts kept per cell, the first FixedRows rows and FixedCols
// columns drawn as titles. Cells hold byte texts in the control's code page and are shown as
// plain text (never as markup); the code converter reaches them through ICellTexts.
//
//   grid->SetColCount(3); grid->SetRowCount(2);
//   grid->SetCell(1, 1, "text");  grid->SetColWidth(1, 80);

#include <string>
#include <vector>

#include "platform/component/CellTexts.h"
#include "platform/ui/WinControl.h"

class QTableWidget;

namespace tv {

class TStringGrid : public TWinControl, public ICellTexts {
public:
    explicit TStringGrid(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    QTableWidget* Table() const;

    int ColCount() const override { return cols_; }
    void SetColCount(int v);
    int RowCount() const override { return rows_; }
    void SetRowCount(int v);
    int FixedCols() const noexcept { return fixedCols_; }
    void SetFixedCols(int v);
    int FixedRows() const noexcept { return fixedRows_; }
    void SetFixedRows(int v);
    int DefaultRowHeight() const noexcept { return rowHeight_; }
    void SetDefaultRowHeight(int v);
    int DefaultColWidth() const noexcept { return defaultColWidth_; }
    void SetDefaultColWidth(int v);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    // The selected data row (the first one after the titles when nothing was chosen).
    int Row() const;

    std::string Cell(int col, int row) const override;
    void SetCell(int col, int row, const std::string& text) override;

protected:
    void UpdateTexts() override;
    TColor DefaultColor() const override { return clWindow; }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    void Rebuild();
    void ShowCell(int col, int row);

    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1, rowHeight_ = 24, defaultColWidth_ = 64;
    std::vector<std::vector<std::string>> cells_;  // [row][col]
    std::vector<int> widths_;
};

}  // namespace tv
