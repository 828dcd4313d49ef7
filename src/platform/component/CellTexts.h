#pragma once
// Texts that a control keeps per cell rather than in published properties: string grids and
// the aligned string grid. The code converter and other whole-form passes reach them through
// this interface, without knowing the control's widget.

#include <string>
#include <vector>

namespace tv {

class TPersistent;
class TStrings;

class ICellTexts {
public:
    virtual ~ICellTexts() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const std::string& text) = 0;
};

// The aligned string grid also keeps a hint per cell, and fonts and text lists (pick lists)
// held for single cells, whole columns and whole rows.
class IAlignedCellTexts : public ICellTexts {
public:
    virtual std::string CellHint(int col, int row) const = 0;
    virtual void SetCellHint(int col, int row, const std::string& text) = 0;
    virtual std::vector<TPersistent*> HeldFonts() = 0;  // fonts of cells, then columns, then rows
    virtual std::vector<TStrings*> HeldTextLists() = 0;
};

}  // namespace tv
