/*
 * Implements a small spreadsheet automation object model in memory. The application holds a shared
 * TStandInState of workbooks, each with one TStandInSheet whose cells map (row, column) to a
 * value, a font and a format. Every property that yields an object builds a fresh wrapper around a
 * shared pointer into that state, so edits through any wrapper land in the same cells. SaveAs
 * turns the sheet into a TBiffWorkbook file, and setting Visible opens the last saved file with
 * the desktop's application.
 */
#include "ExcelApp.h"

#include <cmath>

#include "platform/os/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// The Underline property exchanges these constants, while cells store 0, 1 or 2 instead.
constexpr int kUnderlineNone = -4142;
constexpr int kUnderlineSingle = 2;
constexpr int kUnderlineDouble = -4119;

// Rows and columns are 1-based and bounded by the sizes TBiffWorkbook accepts, so Cells(0, 1)
// throws before any cell is made.
void CheckCell(int row, int col) {
    if (row < 1 || row > TBiffWorkbook::kMaxRows || col < 1 || col > TBiffWorkbook::kMaxCols)
        throw Exception("Cells(" + std::to_string(row) + ", " + std::to_string(col) + "): out of range");
}

// Texts of the automation calls arrive wide or as UTF-8 bytes.
std::u16string WideOf(const Variant& v) {
    // Wide text is taken as is and narrow text as UTF-8; other types, such as numbers, go through
    // their string form.
    if (v.Type() == varOleStr) return v.RawWide();
    if (v.Type() == varString) return Utf8ToWide(v.RawString());
    return Utf8ToWide(VarToStr(v));
}

// Wraps an object so that an automation caller receives it as a dispatch value.
Variant Obj(std::shared_ptr<IDispatch> p) { return Variant(DispatchPtr(std::move(p))); }

// Reads and writes the font of one cell. It keeps only the sheet and the coordinates, so each
// access goes back to the cell.
class TFontObject : public TAutoObject {
public:
    TFontObject(std::shared_ptr<TStandInSheet> sheet, int row, int col)
        : TAutoObject("Font"), sheet_(std::move(sheet)), row_(row), col_(col) {
        AddProperty("Name", [this](Args&) { return Variant(WideToUtf8(F().name)); },
                    [this](Args& a) { F().name = WideOf(a.back()); });
        AddProperty("FontStyle", [this](Args&) { return Variant(std::string(Style())); },
                    [this](Args& a) {
                        // Matched by substring after uppercasing: "bold italic" sets both flags,
                        // and "Regular" clears both.
                        const std::string s = UpperCase(VarToStr(a.back()));
                        F().bold = s.find("BOLD") != std::string::npos;
                        F().italic = s.find("ITALIC") != std::string::npos;
                    });
        AddProperty("Bold", [this](Args&) { return Variant(F().bold); },
                    [this](Args& a) { F().bold = a.back().AsBoolean(); });
        AddProperty("Italic", [this](Args&) { return Variant(F().italic); },
                    [this](Args& a) { F().italic = a.back().AsBoolean(); });
        AddProperty("Underline",
                    [this](Args&) {
                        return Variant(F().underline == 0 ? kUnderlineNone
                                       : F().underline == 1 ? kUnderlineSingle : kUnderlineDouble);
                    },
                    [this](Args& a) {
                        // Any value other than the single or double constant, the none constant
                        // included, stores 0.
                        const int u = a.back().AsInteger();
                        F().underline = u == kUnderlineSingle ? 1 : u == kUnderlineDouble ? 2 : 0;
                    });
        AddProperty("Strikethrough", [this](Args&) { return Variant(F().strikeout); },
                    [this](Args& a) { F().strikeout = a.back().AsBoolean(); });
        AddProperty("Size", [this](Args&) { return Variant(F().size); },
                    [this](Args& a) {
                        // The negated range test also rejects NaN, since every comparison with NaN
                        // is false.
                        const double size = a.back().AsDouble();
                        if (!(size >= 1 && size <= 409)) throw Exception("Unable to set the Size property");
                        F().size = size;
                    });
        // Color is the system's BGR value; ColorIndex an entry of the palette.
        AddProperty("Color",
                    [this](Args&) {
                        // Stored and answered colours differ in byte order: setting 0x0000FF
                        // stores 0xFF0000, and reading swaps it back to 0x0000FF. The automatic
                        // colour reads as 0.
                        const std::uint32_t c = F().color == kAutoColor ? 0 : F().color;
                        return Variant(static_cast<int>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)));
                    },
                    [this](Args& a) {
                        // Bits above the low 24 are dropped before the swap.
                        const auto c = static_cast<std::uint32_t>(a.back().AsInteger()) & 0xFFFFFF;
                        F().color = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
                    });
        AddProperty("ColorIndex", [this](Args&) { return Variant(index_); },
                    [this](Args& a) {
                        const int n = a.back().AsInteger();
                        // Accepts 1 to 56 and overwrites the font colour with that palette entry.
                        if (n < 1 || n > 56) throw Exception("Unable to set the ColorIndex property");
                        index_ = n;
                        F().color = DefaultPaletteColor(n);
                    });
    }

private:
    // At inserts a default cell when none exists, so even reading a font property of an empty cell
    // adds an entry. SaveAs skips that entry while its value stays blank.
    TXlsFont& F() { return sheet_->At(row_, col_).font; }
    const char* Style() {
        return F().bold && F().italic ? "Bold Italic" : F().bold ? "Bold" : F().italic ? "Italic" : "Regular";
    }
    std::shared_ptr<TStandInSheet> sheet_;
    int row_, col_;
    int index_ = 0;
};

class TRangeObject : public TAutoObject {
public:
    TRangeObject(std::shared_ptr<TStandInSheet> sheet, int row, int col)
        : TAutoObject("Range"), sheet_(std::move(sheet)), row_(row), col_(col) {
        // Checked at construction, so an out-of-range Cells call throws at once rather than on
        // first use.
        CheckCell(row, col);
        // Reading uses find and never creates a cell, so a cell never written reads as empty.
        auto getValue = [this](Args&) {
            auto it = sheet_->cells.find({row_, col_});
            return it == sheet_->cells.end() ? Variant() : it->second.value;
        };
        // Text is stored wide, a blank value clears the value but keeps the cell, and numbers and
        // dates are stored as doubles. Any other type is refused.
        auto setValue = [this](Args& a) {
            const Variant& v = a.back();
            TStandInCell& cell = sheet_->At(row_, col_);
            if (v.IsStr()) cell.value = Variant(WideOf(v));
            else if (v.IsBlank()) cell.value = Variant();
            else if (v.IsNumeric() || v.BaseType() == varDate) cell.value = Variant(v.AsDouble());
            else throw Exception("Unable to set the Value property of the Range class");
        };
        AddProperty("Value", getValue, setValue);
        AddProperty("Value2", getValue, setValue);
        // Answers the value's wide text form, or an empty string for an absent cell.
        AddProperty("Text", [this](Args&) {
            auto it = sheet_->cells.find({row_, col_});
            return it == sheet_->cells.end() ? Variant(std::u16string()) : Variant(it->second.value.AsWide());
        });
        // An empty stored format, or an absent cell, reads as General.
        auto getFormat = [this](Args&) {
            auto it = sheet_->cells.find({row_, col_});
            std::u16string f = it == sheet_->cells.end() ? u"" : it->second.format;
            return Variant(f.empty() ? std::u16string(u"General") : f);
        };
        auto setFormat = [this](Args& a) {
            std::u16string f = WideOf(a.back());
            // General and the other literal it is compared with are stored as empty, so such a
            // cell reads General again and SaveAs passes it an empty format.
            sheet_->At(row_, col_).format = f == u"General" || f == u"G/\u901A\u7528\u683C\u5F0F" ? u"" : f;
        };
        AddProperty("NumberFormat", getFormat, setFormat);
        AddProperty("NumberFormatLocal", getFormat, setFormat);
        // Each call makes a new font wrapper on the same cell.
        AddProperty("Font", [this](Args&) { return Obj(std::make_shared<TFontObject>(sheet_, row_, col_)); });
        AddMethod("Select", [this](Args&) {
            // Records this cell as the sheet's selection.
            sheet_->selected = {row_, col_};
            return Variant(true);
        }, 0);
        AddProperty("Row", [this](Args&) { return Variant(row_); });
        AddProperty("Column", [this](Args&) { return Variant(col_); });
    }

private:
    std::shared_ptr<TStandInSheet> sheet_;
    int row_, col_;
};

class TWorksheetObject : public TAutoObject {
public:
    explicit TWorksheetObject(std::shared_ptr<TStandInSheet> sheet)
        : TAutoObject("Worksheet"), sheet_(std::move(sheet)) {
        AddProperty("Name", [this](Args&) { return Variant(sheet_->name); },
                    [this](Args& a) {
                        std::u16string name = WideOf(a.back());
                        if (name.empty() || name.size() > 31 || name.find_first_of(u":\\/?*[]") != std::u16string::npos)
                            throw Exception("You typed an invalid name for a sheet");
                        sheet_->name = std::move(name);
                    });
        AddProperty("Cells", [this](Args& a) {
            // Takes exactly two arguments, row then column, and leaves range checking to
            // TRangeObject.
            if (a.size() != 2) throw Exception("Cells takes a row and a column");
            return Obj(std::make_shared<TRangeObject>(sheet_, a[0].AsInteger(), a[1].AsInteger()));
        }, {}, 2);
        // With a single sheet per workbook, selecting or activating changes nothing and answers
        // true.
        AddMethod("Select", [](Args&) { return Variant(true); });
        AddMethod("Activate", [](Args&) { return Variant(true); });
    }

private:
    std::shared_ptr<TStandInSheet> sheet_;
};

class TWorkbookObject : public TAutoObject {
public:
    explicit TWorkbookObject(std::shared_ptr<TStandInBook> book) : TAutoObject("Workbook"), book_(std::move(book)) {
        // Every sheet accessor answers the workbook's one sheet.
        auto sheet = [this](Args&) { return Obj(std::make_shared<TWorksheetObject>(book_->sheet)); };
        AddProperty("ActiveSheet", sheet);
        auto sheetByIndex = [this](Args& a) {
            // A single argument must be 1 or the sheet's exact name, or the call throws; so
            // Worksheets(2) throws. With no argument the sheet is returned as well.
            if (a.size() == 1 && !(a[0].IsStr() ? WideOf(a[0]) == book_->sheet->name : a[0].AsInteger() == 1))
                throw Exception("Subscript out of range");
            return Obj(std::make_shared<TWorksheetObject>(book_->sheet));
        };
        AddProperty("Worksheets", sheetByIndex, {}, 1);
        AddProperty("Sheets", sheetByIndex, {}, 1);
        AddMethod("SaveAs", [this](Args& a) {
            // The first argument is the path, and SaveAs records it only when writing succeeds.
            if (a.empty()) throw Exception("SaveAs needs a file name");
            book_->SaveAs(VarToStr(a[0]));
            return Variant(true);
        });
        AddMethod("Save", [this](Args&) {
            // Save reuses the last path SaveAs recorded, and throws before a first SaveAs.
            if (book_->savedPath.empty()) throw Exception("The workbook has no file name yet");
            book_->SaveAs(book_->savedPath);
            return Variant(true);
        }, 0);
        AddMethod("Close", [this](Args&) {
            // The book stays in the list, but Count, Item and Active skip it from now on.
            book_->closed = true;
            return Variant(true);
        });
        AddProperty("Saved", [this](Args&) { return Variant(book_->saved); });
        AddProperty("FullName", [this](Args&) { return Variant(book_->savedPath); });
    }

private:
    std::shared_ptr<TStandInBook> book_;
};

class TWorkbooksObject : public TAutoObject {
public:
    explicit TWorkbooksObject(std::shared_ptr<TStandInState> state)
        : TAutoObject("Workbooks"), state_(std::move(state)) {
        // Appends to the shared list, so the new book becomes the one Active returns.
        AddMethod("Add", [this](Args&) {
            auto book = std::make_shared<TStandInBook>();
            state_->books.push_back(book);
            return Obj(std::make_shared<TWorkbookObject>(book));
        });
        AddProperty("Count", [this](Args&) {
            int n = 0;
            for (const auto& b : state_->books) n += b->closed ? 0 : 1;
            return Variant(n);
        });
        AddProperty("Item", [this](Args& a) {
            // Counts from 1 over open books only. With books [A closed, B, C], Item(2) skips A,
            // brings n to 1 at B, and returns C when n reaches 0.
            int n = a.at(0).AsInteger();
            for (const auto& b : state_->books) {
                if (b->closed) continue;
                if (--n == 0) return Obj(std::make_shared<TWorkbookObject>(b));
            }
            // Reached when the index is 0, negative or beyond the open books.
            throw Exception("Subscript out of range");
        }, {}, 1);
    }

private:
    std::shared_ptr<TStandInState> state_;
};

}  // namespace

// Throws for bad coordinates before inserting, so the map never holds an out-of-range cell. A
// missing cell is created with the default value, font and format.
TStandInCell& TStandInSheet::At(int row, int col) {
    CheckCell(row, col);
    return cells[{row, col}];
}

// Builds a fresh TBiffWorkbook on each call, so the file holds exactly the current cells.
void TStandInBook::SaveAs(const std::string& path) {
    TBiffWorkbook book;
    book.SetSheetName(sheet->name);
    for (const auto& [pos, cell] : sheet->cells) {
        // Blank cells, including ones created only by font or format access, are not written.
        if (cell.value.IsBlank()) continue;
        // Each written cell registers its font and format and uses the style that combines them.
        const int style = book.CellStyle(book.AddFont(cell.font), book.AddFormat(cell.format));
        // Coordinates shift from 1-based to the 0-based positions that TBiffWorkbook takes.
        if (cell.value.IsStr()) book.WriteText(pos.first - 1, pos.second - 1, cell.value.AsWide(), style);
        else book.WriteNumber(pos.first - 1, pos.second - 1, cell.value.AsDouble(), style);
    }
    // A write error becomes the same exception type as the other failures. savedPath and saved
    // change only after success.
    try {
        book.SaveToFile(path);
    } catch (const EXlsError&) {
        throw Exception("Cannot access '" + path + "'.");
    }
    savedPath = path;
    saved = true;
}

// Returns the newest open book, searched from the end, or null when every book is closed or none
// exists.
std::shared_ptr<TStandInBook> TStandInState::Active() const {
    for (auto it = books.rbegin(); it != books.rend(); ++it)
        if (!(*it)->closed) return *it;
    return nullptr;
}

TExcelApplication::TExcelApplication() : TAutoObject(kClassName) {
    AddProperty("Visible", [this](Args&) { return Variant(state_->visible); },
                [this](Args& a) {
                    // Only a change from hidden to shown opens the file, and only when the active
                    // book has been saved; a book never saved opens nothing.
                    const bool show = a.back().AsBoolean();
                    // What the user would see: the saved workbook in the desktop's application.
                    if (show && !state_->visible) {
                        auto book = state_->Active();
                        if (book && !book->savedPath.empty()) ShellOpen(book->savedPath);
                    }
                    state_->visible = show;
                });
    AddProperty("SheetsInNewWorkbook", [this](Args&) { return Variant(state_->sheetsInNewWorkbook); },
                [this](Args& a) {
                    // Kept within 1 to 255, and here only stored and answered.
                    const int n = a.back().AsInteger();
                    if (n < 1 || n > 255) throw Exception("Unable to set the SheetsInNewWorkbook property");
                    state_->sheetsInNewWorkbook = n;
                });
    // Each access wraps the same shared state, so every Workbooks object sees one list.
    AddProperty("Workbooks", [this](Args&) { return Obj(std::make_shared<TWorkbooksObject>(state_)); });
    AddProperty("ActiveWorkbook", [this](Args&) {
        auto book = state_->Active();
        // Answers an empty variant when no book is open.
        return book ? Obj(std::make_shared<TWorkbookObject>(book)) : Variant();
    });
    AddProperty("ActiveSheet", [this](Args&) {
        auto book = state_->Active();
        return book ? Obj(std::make_shared<TWorksheetObject>(book->sheet)) : Variant();
    });
    // A fixed answer, whatever the state.
    AddProperty("Version", [](Args&) { return Variant(std::string("8.0")); });
    AddMethod("Quit", [this](Args&) {
        // Drops every book from the list and marks the application as quit. Wrappers still holding
        // a book keep it alive, but ActiveWorkbook and ActiveSheet then answer empty.
        state_->books.clear();
        state_->quit = true;
        return Variant(true);
    }, 0);
}

}  // namespace tv
