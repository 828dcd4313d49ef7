#pragma once
// TBiffWorkbook: a workbook of one sheet in the binary .xls format (BIFF8 inside a compound
// document): text cells through the shared string table, number cells, number formats, fonts
// with their colours. Cells may come in any order and a cell written twice keeps the last
// value. Rows are 0..65535, columns 0..255; a cell outside raises EXlsError.
//
//   TBiffWorkbook book;
//   book.SetSheetName(u"RVMI32");
//   int money = book.CellStyle(book.AddFont({}), book.AddFormat(u"#,##0.00_ "));
//   book.WriteText(0, 0, u"设备");
//   book.WriteNumber(1, 0, 1234.5, money);
//   book.SaveToFile("/tmp/a.xls");   // temporary name, then renamed; EXlsError on failure

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Exceptions.h"

namespace tv {

TV_DECLARE_EXCEPTION(EXlsError, Exception)

// Colours are 0xRRGGBB; kAutoColor is the window text colour.
inline constexpr std::uint32_t kAutoColor = 0xFF000000u;

// Entry n (1..56) of the default colour palette, as 0xRRGGBB; black outside.
std::uint32_t DefaultPaletteColor(int n);

struct TXlsFont {
    std::u16string name = u"Arial";
    double size = 10;          // points
    bool bold = false;
    bool italic = false;
    bool strikeout = false;
    std::uint8_t underline = 0;  // 0 none, 1 single, 2 double
    std::uint32_t color = kAutoColor;
    bool operator==(const TXlsFont&) const = default;
};

class TBiffWorkbook {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxCols = 256;
    static constexpr int kDefaultStyle = 15;  // general format, default font

    TBiffWorkbook();

    void SetSheetName(std::u16string name);
    const std::u16string& SheetName() const { return sheetName_; }

    // Each returns the index of an equal entry when there is one.
    int AddFont(const TXlsFont& font);
    int AddFormat(std::u16string_view format);  // an empty format is "General" (0)
    int CellStyle(int font, int format);

    void WriteText(int row, int col, std::u16string_view text, int style = kDefaultStyle);
    void WriteNumber(int row, int col, double value, int style = kDefaultStyle);
    void ClearCell(int row, int col);

    // The cell's current content, for readers of the stand-in; false when empty.
    bool CellValue(int row, int col, std::u16string& text, double& number, bool& isText, int& style) const;
    const TXlsFont& StyleFont(int style) const;
    std::u16string StyleFormat(int style) const;
    std::size_t CellCount() const { return cells_.size(); }

    std::string WorkbookStream() const;  // the BIFF records
    std::string FileBytes() const;       // the compound document
    // Writes the file under a temporary name beside path, then renames it; on failure nothing
    // remains under either name and EXlsError says why.
    void SaveToFile(const std::string& path) const;

private:
    struct Cell {
        std::uint32_t key;  // row << 8 | col
        std::uint16_t style;
        bool text;
        double number;      // the value, or the string's index
    };
    struct Style {
        int font;
        int format;
    };
    static std::uint32_t Key(int row, int col);
    std::uint32_t StringIndex(std::u16string_view text);
    void Put(const Cell& cell);
    std::vector<Cell> SortedCells() const;

    std::u16string sheetName_ = u"Sheet1";
    std::vector<TXlsFont> fonts_;
    std::vector<std::u16string> formats_;  // custom formats from 164
    std::vector<Style> styles_;            // cell styles from 16
    std::vector<std::u16string> strings_;
    std::unordered_map<std::u16string, std::uint32_t> stringIndex_;
    std::vector<Cell> cells_;
    bool ordered_ = true;                  // cells_ sorted by key without repeats
};

}  // namespace tv
