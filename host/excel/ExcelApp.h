#pragma once
// The spreadsheet application's stand-in, served as "Excel.Application" by libExcelApp.so:
// the part of its automation model an export drives, with real files behind it.
//
//   Application  Visible, SheetsInNewWorkbook, Workbooks, ActiveWorkbook, ActiveSheet, Quit
//   Workbooks    Add, Count, Item(i)
//   Workbook     ActiveSheet, Worksheets(i), Sheets(i), SaveAs(path), Close, Saved, FullName
//   Worksheet    Name, Cells(row, col), Select
//   Range        Value, Value2, Text, NumberFormat, NumberFormatLocal, Font, Select, Row, Column
//   Font         Name, FontStyle, Bold, Italic, Underline, Strikethrough, Size, Color, ColorIndex
//
// A workbook holds one sheet (the exports ask for one). Rows and columns count from 1, up to
// the .xls limits (65,536 rows, 256 columns). A text assigned to a cell stays text; numbers,
// booleans and dates are numbers. SaveAs writes an .xls file (temporary name, then renamed).
// Making the application visible opens the last saved workbook with the desktop's default
// application, which is what a user of the real one would see.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/BiffWriter.h"
#include "platform/automation/AutoObject.h"

namespace tv {

struct TStandInCell {
    Variant value;
    std::u16string format;  // "" is General
    TXlsFont font;
};

struct TStandInSheet {
    std::u16string name = u"Sheet1";
    std::map<std::pair<int, int>, TStandInCell> cells;  // by (row, col), from 1
    std::pair<int, int> selected{1, 1};
    TStandInCell& At(int row, int col);
};

struct TStandInBook {
    std::shared_ptr<TStandInSheet> sheet = std::make_shared<TStandInSheet>();
    std::string savedPath;
    bool saved = false;
    bool closed = false;
    void SaveAs(const std::string& path);
};

struct TStandInState {
    std::vector<std::shared_ptr<TStandInBook>> books;
    bool visible = false;
    int sheetsInNewWorkbook = 3;
    bool quit = false;
    std::shared_ptr<TStandInBook> Active() const;
};

class TExcelApplication : public TAutoObject {
public:
    static constexpr const char* kClassName = "Excel.Application";
    TExcelApplication();

private:
    std::shared_ptr<TStandInState> state_ = std::make_shared<TStandInState>();
};

}  // namespace tv
