/*
 * Writes a data set's visible fields to a spreadsheet in three ways. Query fills a workbook
 * through the spreadsheet application, Grid writes an .xls file directly, and Body writes header
 * key fields beside each body line to either target. Every path writes through a TCellSink:
 * TExportRun::Cell picks the cell kind per field, and the sink turns it into calls on TOLEExcel,
 * TXLSExport or TXlsxExport. TExportRun carries each export's texts, folder, file names, progress
 * and questions. TPositionGuard holds each data set's position and disabled controls across the
 * run. Above kMaxDataRows rows the user may switch the export to .xlsx.
 */
#include "data/DataExport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/SingleCD.h"
#include "export/ExportServices.h"
#include "export/OleExcel.h"
#include "export/XLSExport.h"
#include "export/XlsxExport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Files.h"
#include "platform/text/CodePage.h"
#include "platform/os/Paths.h"
#include "platform/text/DateTime.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "runtime/LibSys.h"
#include "runtime/VeltraneINI.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Texts in GB, as the system's sources hold them.
// "创建新的 EXCEL 文件"
constexpr const char* kFailedCreateExcel = "\xB4\xB4\xBD\xA8\xD0\xC2\xB5\xC4 EXCEL \xCE\xC4\xBC\xFE";
// "查询结果转 Excel 文件进度"
constexpr const char* kConvertStat = "\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB\xD7\xAA Excel \xCE\xC4\xBC\xFE\xBD\xF8\xB6\xC8";
// "创建目录%s失败!"
constexpr const char* kCreateDirError = "\xB4\xB4\xBD\xA8\xC4\xBF\xC2\xBC%s\xCA\xA7\xB0\xDC!";
// "转出文档: \r%s\r\r是否打开文档?"
constexpr const char* kOpenDoc =
    "\xD7\xAA\xB3\xF6\xCE\xC4\xB5\xB5: \r%s\r\r\xCA\xC7\xB7\xF1\xB4\xF2\xBF\xAA\xCE\xC4\xB5\xB5?";
// "保存为----> %s 失败!"
constexpr const char* kSaveAsError = "\xB1\xA3\xB4\xE6\xCE\xAA----> %s \xCA\xA7\xB0\xDC!";
// "创建目录：", " 失败!", "保存为---->  ", "转出文档: \r", "\r\r是否打开文档?"
constexpr const char* kCreateDirFixed = "\xB4\xB4\xBD\xA8\xC4\xBF\xC2\xBC\xA3\xBA";
constexpr const char* kFailedFixed = " \xCA\xA7\xB0\xDC!";
constexpr const char* kSaveAsFixed = "\xB1\xA3\xB4\xE6\xCE\xAA---->  ";
constexpr const char* kOpenDocFixed = "\xD7\xAA\xB3\xF6\xCE\xC4\xB5\xB5: \r";
constexpr const char* kOpenDocFixedTail = "\r\r\xCA\xC7\xB7\xF1\xB4\xF2\xBF\xAA\xCE\xC4\xB5\xB5?";
// "记录数超出", "条(共：", "条),系统将只输出前", "条记录！"
constexpr const char* kTooMany1 = "\xBC\xC7\xC2\xBC\xCA\xFD\xB3\xAC\xB3\xF6";
constexpr const char* kTooMany2 = "\xCC\xF5(\xB9\xB2\xA3\xBA";
constexpr const char* kTooMany3 = "\xCC\xF5),\xCF\xB5\xCD\xB3\xBD\xAB\xD6\xBB\xCA\xE4\xB3\xF6\xC7\xB0";
constexpr const char* kTooMany4 = "\xCC\xF5\xBC\xC7\xC2\xBC\xA3\xA1";
// "是否将全部 %d 条记录输出为 .xlsx 文件?"
constexpr const char* kAllAsXlsx =
    "\xCA\xC7\xB7\xF1\xBD\xAB\xC8\xAB\xB2\xBF %d \xCC\xF5\xBC\xC7\xC2\xBC\xCA\xE4\xB3\xF6\xCE\xAA"
    " .xlsx \xCE\xC4\xBC\xFE?";

// The language section that translated texts are read from.
constexpr const char* kSection = "TdmSingle";
// Source name under which every failure of the export is logged.
constexpr const char* kLogSource = "Class SingleCD-Export";
// Written in a cell whose field raised while being read, each sink in its own way.
constexpr const char* kErrorText = "Error!";
constexpr int kErrorColorIndex = 3;

// One writer of cells; rows and columns count from 0 (title row 0).
class TCellSink {
public:
    virtual ~TCellSink() = default;
    // Row 0 holds the field titles; data rows start at 1.
    virtual void Text(int row, int col, const std::string& text) = 0;
    virtual void Integer(int row, int col, std::int64_t value) = 0;
    // decimals < 0: no number format.
    virtual void Float(int row, int col, double value, int decimals) = 0;
    // Writes a number without choosing a number format.
    virtual void Number(int row, int col, double value) = 0;
    // Marks a cell whose field could not be read.
    virtual void Error(int row, int col) = 0;
};

// Automation cells count from 1, so each call shifts row and column by one: row 0, column 0 lands
// in cell 1,1.
class TOleSink : public TCellSink {
public:
    explicit TOleSink(TOLEExcel& excel) : x_(excel) {}
    void Text(int row, int col, const std::string& text) override {
        x_.WriteText(row + 1, col + 1, nullptr, false, text);
    }
    void Integer(int row, int col, std::int64_t value) override {
        // Decimals is a setting on the excel object that persists between calls, so integers reset
        // it to 0 before writing.
        x_.Decimals = 0;
        x_.WriteInteger(row + 1, col + 1, true, value);
    }
    void Float(int row, int col, double value, int decimals) override {
        // Negative decimals keep the previous Decimals and pass false as the format flag.
        if (decimals >= 0) x_.Decimals = static_cast<std::uint16_t>(decimals);
        x_.WriteFloat(row + 1, col + 1, nullptr, decimals >= 0, value);
    }
    void Number(int row, int col, double value) override { x_.WriteFloat(row + 1, col + 1, nullptr, false, value); }
    // Fetches the cell object, sets its font colour index to kErrorColorIndex and writes
    // kErrorText as its value.
    void Error(int row, int col) override {
        Variant cell = x_.Sheet().Get("Cells", {Variant(row + 1), Variant(col + 1)});
        cell.Get("Font").Set("ColorIndex", Variant(kErrorColorIndex));
        cell.Set("Value", Variant(std::string(kErrorText)));
    }

private:
    TOLEExcel& x_;
};

// The .xls writer takes 0-based coordinates and no formats: integers and floats all become plain
// numbers, decimals are ignored, and an error cell is the text kErrorText.
class TXlsSink : public TCellSink {
public:
    explicit TXlsSink(TXLSExport& xls) : x_(xls) {}
    void Text(int row, int col, const std::string& text) override { x_.WriteText(row, col, text); }
    void Integer(int row, int col, std::int64_t value) override {
        x_.WriteNumber(row, col, static_cast<double>(value));
    }
    void Float(int row, int col, double value, int) override { x_.WriteNumber(row, col, value); }
    void Number(int row, int col, double value) override { x_.WriteNumber(row, col, value); }
    void Error(int row, int col) override { x_.WriteText(row, col, kErrorText); }

private:
    TXLSExport& x_;
};

// The .xlsx writer with the number formats the application would have been given.
class TXlsxSink : public TCellSink {
public:
    // formats is null when no number formats are wanted; numbers are then written unformatted.
    TXlsxSink(TXlsxExport& xlsx, const TOLEExcel* formats) : x_(xlsx), formats_(formats) {}
    void Text(int row, int col, const std::string& text) override { x_.WriteText(row, col, text); }
    void Integer(int row, int col, std::int64_t value) override {
        // With formats, integers get the fixed format "0_ "; without, an empty format.
        x_.WriteNumber(row, col, static_cast<double>(value), formats_ ? "0_ " : "");
    }
    void Float(int row, int col, double value, int decimals) override {
        // The format text for each decimal count is built once from the application's number type
        // and thousand sign and cached in byDecimals_. For example, a hundred floats with 2
        // decimals build it once.
        if (formats_ && decimals >= 0) {
            std::string& format = byDecimals_[decimals];
            if (format.empty())
                format = TOLEExcel::NumberFormatText(formats_->NumberType, formats_->ThousandSign, decimals);
            x_.WriteNumber(row, col, value, format);
        } else {
            x_.WriteNumber(row, col, value);
        }
    }
    void Number(int row, int col, double value) override { x_.WriteNumber(row, col, value); }
    void Error(int row, int col) override { x_.WriteError(row, col); }

private:
    TXlsxExport& x_;
    const TOLEExcel* formats_;
    std::map<int, std::string> byDecimals_;
};

// Puts a data set back where it was, with its controls enabled, however the export ends.
class TPositionGuard {
public:
    // A null or inactive data set is not guarded at all (ds_ is cleared), so the destructor then
    // does nothing. Otherwise the bookmark is taken before controls are disabled.
    explicit TPositionGuard(TDataSet* ds) : ds_(ds) {
        if (!ds_ || !ds_->Active()) {
            ds_ = nullptr;
            return;
        }
        mark_ = ds_->GetBookmark();
        ds_->DisableControls();
    }
    // Restores only if the data set is still active and the bookmark still valid. A failure is
    // logged rather than thrown, since this runs in a destructor. Controls are re-enabled in every
    // guarded case, balancing the constructor.
    ~TPositionGuard() {
        if (!ds_) return;
        try {
            if (ds_->Active() && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
        } catch (const std::exception& e) {
            WriteAlertLog(kLogSource, std::string("position not restored: ") + e.what());
        }
        ds_->EnableControls();
    }
    TPositionGuard(const TPositionGuard&) = delete;
    TPositionGuard& operator=(const TPositionGuard&) = delete;

private:
    TDataSet* ds_;
    TBookmark mark_;
};

// Type groups for Cell. ftFixedChar, ftWord and ftLargeint belong to none of these groups.
bool IsText(TFieldType t) { return t == TFieldType::ftString || t == TFieldType::ftWideString; }
bool IsInteger(TFieldType t) { return t == TFieldType::ftSmallint || t == TFieldType::ftInteger; }
bool IsFloat(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD; }

// Runs fn for each record of ds with its fields showing that record: without moving for a
// client data set, by moving otherwise.
template <class F>
void EachRecord(TDataSet& ds, F&& fn) {
    // Record numbers run from 1 to RecordCount. When fn returns false, the loop stops after the
    // current record.
    if (auto* cds = dynamic_cast<TClientDataSet*>(&ds)) {
        const int n = cds->RecordCount();
        for (int i = 1; i <= n; ++i) {
            bool more = true;
            cds->ReadRecord(i, [&] { more = fn(); });
            if (!more) return;
        }
        return;
    }
    // Other data sets are moved from First to Eof, so the caller restores their position; the
    // export functions do this with TPositionGuard.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (!fn()) return;
}

// Fields in field order, keeping those with Visible set; this order becomes the column order.
std::vector<TField*> VisibleFields(TDataSet& ds) {
    std::vector<TField*> out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields()[i].Visible()) out.push_back(&ds.Fields()[i]);
    return out;
}

// The export's own context: texts, folder and file names, the writers.
class TExportRun {
public:
    // The form's code page text, or 936 when it is not a number. This code page goes to every
    // writer and dialog of the run.
    TExportRun(TdmSingle& dm, bool translated) : dm_(dm), translated_(translated) {
        codePage_ = StrToIntDef(dm.Form().UICodePage(), 936);
    }

    int CodePage() const { return codePage_; }
    std::string Display(const std::string& text) const { return VarToStr(dm_.Form().ToDisplay(Variant(text))); }
    // Translated runs read the text by ident from the kSection language section, with text as the
    // default. Other runs convert the built-in text for display.
    std::string Lang(const char* ident, const char* text) const {
        return translated_ ? dm_.Form().GetLangText(kSection, ident, true, text) : Display(text);
    }
    // Empty when the module has no brokers; used as the sheet name and the file-name prefix.
    std::string ProgramID() const { return dm_.Brokers ? dm_.Brokers->ProgramID : std::string(); }

    // The user's export folder, created when missing; empty (and the message shown) when it
    // cannot be.
    std::string Folder() {
        // The folder is ClientPath plus "c_data\\" plus the user id, converted to the platform
        // path.
        const TVeltraneIniC ini;
        const std::string user = dm_.Brokers ? dm_.Brokers->UserID : std::string();
        const std::string folder = ini.ClientPath + "c_data\\" + user;
        const std::string native = NativePath(folder);
        // A user name must not lead the folder anywhere else.
        if (user.empty() || user.find_first_of("/\\") != std::string::npos || user == "." || user == ".." ||
            !ForceDirectories(native)) {
            dm_.Form().ShowErrorBox(translated_ ? Format(Lang("sCreateDirError", kCreateDirError), {folder})
                                                : Display(std::string(kCreateDirFixed) + folder + kFailedFixed));
            return {};
        }
        // Ensures a trailing separator so FileName can append the name directly.
        return native.ends_with('/') ? native : native + "/";
    }
    // ExportClock, when set, replaces the current time. Slashes in the program id become
    // underscores: program "AB/01" gives "AB_01_", then fourteen digits from year to second, then
    // the extension.
    std::string FileName(const std::string& folder, const char* extension) const {
        const TDateTime now = dm_.ExportClock ? dm_.ExportClock() : Now();
        std::string program = ProgramID();
        for (char& c : program)
            if (c == '/' || c == '\\') c = '_';
        return folder + program + "_" + FormatDateTime("yyyymmddhhnnss", now) + extension;
    }
    std::string OpenQuestion(const std::string& path) const {
        return translated_ ? Format(Lang("sOpenDoc", kOpenDoc), {path})
                           : Display(std::string(kOpenDocFixed) + path + kOpenDocFixedTail);
    }
    std::string SaveAsError(const std::string& path) const {
        return translated_ ? Format(Lang("sSaveAsError", kSaveAsError), {path})
                           : Display(std::string(kSaveAsFixed) + path + kFailedFixed);
    }
    // The window starts with the range 0 to count; callers reset the range once the real row count
    // is known.
    std::unique_ptr<IExportProgress> Progress(int count) const {
        return ExportServices().ShowProgress(Lang("sConvertStat", kConvertStat), 0, count, codePage_);
    }
    bool Ask(const std::string& text) const { return ExportServices().AskYesNo(text, codePage_); }
    void Error(const std::string& text) const { dm_.Form().ShowErrorBox(text); }

    // Writes one field's cell by the rules of the export.
    void Cell(TCellSink& sink, int row, int col, TField& f, TDataExport::TCells cells, bool numbersAsNumbers,
              TDataSet* control, bool keyAsText, bool emptyNumbersAsText) {
        // Booleans become "Y"/"N", and key columns become display text, before the mode is looked
        // at. Any exception while reading the field turns the cell into an error cell.
        try {
            const TFieldType type = f.DataType();
            // The text the control data set's combo shows for this field's display text.
            auto mapped = [&] {
                std::string text;
                dm_.GetComboDisplayText(control, text, f.DisplayText(), f.FieldName());
                return text;
            };
            if (type == TFieldType::ftBoolean) {
                sink.Text(row, col, f.AsBoolean() ? "Y" : "N");
                return;
            }
            if (keyAsText) {
                sink.Text(row, col, f.DisplayText());
                return;
            }
            switch (cells) {
                case TDataExport::kTyped:
                    if (IsText(type))
                        sink.Text(row, col, mapped());
                    else if (IsInteger(type)) {
                        if (!f.IsNull()) sink.Integer(row, col, f.AsLargeInt());
                    } else if (IsFloat(type)) {
                        // A float field with the percent edit mask keeps its display text.
                        // Otherwise, without numbersAsNumbers, the field's edit text is written;
                        // with it, a non-null float is written with the field's listed decimals.
                        if (f.EditMask == dm_.PercentFieldEditMask())
                            sink.Text(row, col, f.DisplayText());
                        else if (!numbersAsNumbers)
                            sink.Text(row, col, f.Text());
                        else if (!f.IsNull())
                            sink.Float(row, col, f.AsFloat(), dm_.FindDecimalsByList(f.FieldName(), 7));
                    } else if (type == TFieldType::ftFixedChar)
                        sink.Text(row, col, f.DisplayText());
                    return;
                case TDataExport::kAsText:
                    sink.Text(row, col, IsText(type) ? mapped() : f.DisplayText());
                    return;
                // Only integer and ftFloat fields become numbers here; currency and BCD fields,
                // like every other type, go through the combo mapping as text.
                case TDataExport::kFile:
                    if (IsInteger(type) || type == TFieldType::ftFloat) {
                        // An empty number is an empty cell, not a zero.
                        if (f.IsNull()) {
                            // A null number writes an empty text cell with emptyNumbersAsText and
                            // is skipped otherwise.
                            if (emptyNumbersAsText) sink.Text(row, col, "");
                        } else {
                            sink.Number(row, col, f.AsFloat());
                        }
                    } else {
                        sink.Text(row, col, mapped());
                    }
                    return;
            }
        } catch (const std::exception& e) {
            // Counts every failure but logs only the first ten, so a broken column over many rows
            // does not flood the log; every failed cell is still marked by the sink.
            ++failedCells_;
            if (failedCells_ <= 10)
                WriteAlertLog(kLogSource, "cell " + std::to_string(row) + "," + std::to_string(col) + " (" +
                                              f.FieldName() + "): " + e.what());
            sink.Error(row, col);
        }
    }

    int FailedCells() const { return failedCells_; }

private:
    TdmSingle& dm_;
    bool translated_;
    int codePage_ = 936;
    int failedCells_ = 0;
};

// The rows of a body export: header key fields, then visible body fields, per body line.
struct TBodyRows {
    TDataSet& header;
    TDataSet& body;
    std::vector<TField*> keys;
    std::vector<TField*> fields;

    // Moves the header through all its records and adds the body's record count at each position:
    // header records with 3, 0 and 5 body lines give 8. The header is left at Eof.
    int Count() {
        int n = 0;
        for (header.First(); !header.Eof(); header.Next()) n += body.RecordCount();
        return n;
    }
    void WriteTitles(TCellSink& sink) {
        int col = 0;
        for (TField* f : keys) sink.Text(0, col++, f->DisplayLabel());
        for (TField* f : fields) sink.Text(0, col++, f->DisplayLabel());
    }
    // Writes at most limit data rows; the header's position moves.
    void Write(TCellSink& sink, TExportRun& run, IExportProgress& progress, int limit, TDataExport::TCells cells,
               bool numbersAsNumbers, TDataSet* control, bool keysAsText, bool emptyNumbersAsText) {
        // row counts data rows from 1. The outer loop stops at the limit, and the lambda returns
        // false there so EachRecord also stops in the middle of a body. With limit 65535 the last
        // row written is 65535, even inside one header's body. Key cells never take
        // emptyNumbersAsText.
        int row = 0;
        for (header.First(); !header.Eof() && row < limit; header.Next()) {
            EachRecord(body, [&] {
                ++row;
                int col = 0;
                for (TField* f : keys)
                    run.Cell(sink, row, col++, *f, cells, numbersAsNumbers, control, keysAsText, false);
                for (TField* f : fields)
                    run.Cell(sink, row, col++, *f, cells, numbersAsNumbers, control, false, emptyNumbersAsText);
                progress.Step();
                return row < limit;
            });
        }
    }
};

// Built from the fixed texts around kMaxDataRows and the real count; callers pass the result
// through Display.
std::string TooManyRows(int count) {
    return std::string(kTooMany1) + std::to_string(TDataExport::kMaxDataRows) + kTooMany2 + std::to_string(count) +
           kTooMany3 + std::to_string(TDataExport::kMaxDataRows) + kTooMany4;
}

}  // namespace

TDataExport::TDataExport(TdmSingle& module) : dm_(module) {}

namespace {

// Connects the application and prepares its workbook; false (and the message shown) when any
// step fails.
bool PrepareApplication(TOLEExcel* excel, TExportRun& run) {
    // A null component fails like any other step. On failure the application is asked to quit, a
    // second error is ignored, and the user sees the failure text.
    try {
        if (!excel) throw Exception("the module has no spreadsheet component");
        excel->UICodePage = std::to_string(run.CodePage());
        excel->Connect(true);
        excel->SetVisible(false);
        excel->NewWorkbook();
        excel->SetSheetName(run.ProgramID());
        return true;
    } catch (const std::exception& e) {
        WriteAlertLog(kLogSource, std::string("spreadsheet application: ") + e.what());
        run.Error(run.Lang("sFailedCreateExcell", kFailedCreateExcel));
        if (excel) {
            try {
                excel->Connect(false);
            } catch (const std::exception&) {
                // Nothing more can be done about an application that refuses to quit.
            }
        }
        return false;
    }
}

// Quits the application, logging instead of throwing, since every caller is already finishing the
// export.
void Disconnect(TOLEExcel& excel) {
    try {
        excel.Connect(false);
    } catch (const std::exception& e) {
        WriteAlertLog(kLogSource, std::string("quit: ") + e.what());
    }
}

// The application's file steps: folder, SaveAs, the question.
void SaveThroughApplication(TOLEExcel& excel, TExportRun& run) {
    // Without a folder the unsaved workbook is dropped by quitting the application. After a
    // successful save, answering yes shows the application and answering no quits it.
    const std::string folder = run.Folder();
    if (folder.empty()) {
        Disconnect(excel);
        return;
    }
    const std::string path = run.FileName(folder, ".xls");
    try {
        excel.SaveAs(path);
    } catch (const std::exception& e) {
        WriteAlertLog(kLogSource, std::string("save as: ") + e.what());
        run.Error(run.SaveAsError(path));
        Disconnect(excel);
        return;
    }
    if (run.Ask(run.OpenQuestion(path)))
        excel.SetVisible(true);
    else
        Disconnect(excel);
}

// Closes a file writer under its final name and offers to open it.
template <class W>
void FinishFile(W& writer, TExportRun& run) {
    // On a close failure the file is reported and not offered; the writer's FileName is the path
    // shown in both messages.
    try {
        writer.Close();
    } catch (const std::exception& e) {
        WriteAlertLog(kLogSource, e.what());
        run.Error(run.SaveAsError(writer.FileName()));
        return;
    }
    if (run.Ask(run.OpenQuestion(writer.FileName()))) ExportServices().OpenDocument(writer.FileName());
}

}  // namespace

// A null, inactive or empty data set counts as done and returns true. kTyped runs use the
// translated texts.
bool TDataExport::Query(TDataSet* dataSet, TDataSet* controlDataSet, TCells cells, bool numbersAsNumbers) {
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
    TExportRun run(dm_, cells == kTyped);
    // dynamic_cast gives null when the module's component is not a TOLEExcel; PrepareApplication
    // then reports the failure.
    auto* excel = dynamic_cast<TOLEExcel*>(dm_.OLEExcel1);
    if (!PrepareApplication(excel, run)) return false;
    bool ok = true;
    {
        // The guard's scope ends before saving, so position and controls are back before the user
        // is asked anything.
        TPositionGuard guard(dataSet);
        try {
            auto progress = run.Progress(dataSet->RecordCount());
            // On a client data set, FetchAll runs before RecordCount is read again for the
            // progress range.
            if (auto* cds = dynamic_cast<TClientDataSet*>(dataSet)) dm_.FetchAll(*cds);
            progress->SetRange(0, dataSet->RecordCount());
            TOleSink sink(*excel);
            const std::vector<TField*> fields = VisibleFields(*dataSet);
            for (std::size_t c = 0; c < fields.size(); ++c)
                sink.Text(0, static_cast<int>(c), fields[c]->DisplayLabel());
            int row = 0;
            // Query writes every record, with no row limit.
            EachRecord(*dataSet, [&] {
                ++row;
                for (std::size_t c = 0; c < fields.size(); ++c)
                    run.Cell(sink, row, static_cast<int>(c), *fields[c], cells, numbersAsNumbers, controlDataSet, false,
                             false);
                progress->Step();
                return true;
            });
        } catch (const std::exception& e) {
            WriteAlertLog(kLogSource, std::string("export: ") + e.what());
            ok = false;
        }
    }
    // Saving runs even when writing failed (ok is false), so a partial workbook is still saved and
    // offered.
    SaveThroughApplication(*excel, run);
    return ok;
}

// The folder and the .xls file are made before any record is read; a failure at either step
// returns false.
bool TDataExport::Grid(TDataSet* dataSet, TDataSet* controlDataSet) {
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
    TExportRun run(dm_, false);
    const std::string folder = run.Folder();
    if (folder.empty()) return false;
    // The .xls writer is opened even if the user later chooses .xlsx.
    auto xls = std::make_unique<TXLSExport>(run.FileName(folder, ".xls"), run.CodePage());
    if (!xls->Open()) {
        dm_.Form().ShowMessageBox("create file: " + xls->FileName() + "  failed!", "", fmiNone);
        return false;
    }
    std::unique_ptr<TXlsxExport> xlsx;
    bool ok = true;
    {
        TPositionGuard guard(dataSet);
        try {
            auto progress = run.Progress(dataSet->RecordCount());
            if (auto* cds = dynamic_cast<TClientDataSet*>(dataSet)) dm_.FetchAll(*cds);
            const int count = dataSet->RecordCount();
            int limit = count;
            // An .xls sheet holds 65,535 data rows: say so, and offer the whole export as .xlsx.
            if (count > kMaxDataRows) {
                run.Error(run.Display(TooManyRows(count)));
                limit = kMaxDataRows;
                // Yes: a second writer takes the whole export as .xlsx, and limit returns to
                // count. No: the .xls keeps the first kMaxDataRows rows.
                if (run.Ask(run.Display(Format(kAllAsXlsx, {count})))) {
                    xlsx = std::make_unique<TXlsxExport>(run.FileName(folder, ".xlsx"), run.CodePage());
                    if (!xlsx->Open(run.ProgramID())) {
                        dm_.Form().ShowMessageBox("create file: " + xlsx->FileName() + "  failed!", "", fmiNone);
                        return false;
                    }
                    limit = count;
                }
            }
            progress->SetRange(0, limit);
            std::unique_ptr<TCellSink> sink;
            // Grid gives the .xlsx sink no formats, so its numbers are written unformatted.
            if (xlsx)
                sink = std::make_unique<TXlsxSink>(*xlsx, nullptr);
            else
                sink = std::make_unique<TXlsSink>(*xls);
            // Only the .xls writer is given the sheet name here, converted to wide text by the
            // code page; the .xlsx writer got it at Open.
            if (!xlsx) xls->Workbook().SetSheetName(MultiByteToWide(run.ProgramID(), run.CodePage()));
            const std::vector<TField*> fields = VisibleFields(*dataSet);
            for (std::size_t c = 0; c < fields.size(); ++c)
                sink->Text(0, static_cast<int>(c), fields[c]->DisplayLabel());
            int row = 0;
            EachRecord(*dataSet, [&] {
                ++row;
                for (std::size_t c = 0; c < fields.size(); ++c)
                    run.Cell(*sink, row, static_cast<int>(c), *fields[c], kFile, false, controlDataSet, false, true);
                progress->Step();
                return row < limit;
            });
        } catch (const std::exception& e) {
            WriteAlertLog(kLogSource, std::string("export: ") + e.what());
            ok = false;
        }
    }
    // With an .xlsx, the .xls writer is destroyed without going through FinishFile, and only the
    // .xlsx is finished and offered.
    if (xlsx) {
        xls.reset();
        FinishFile(*xlsx, run);
    } else {
        FinishFile(*xls, run);
    }
    return ok;
}

// toFile selects the .xls writer; otherwise the application is used. Translated texts go only with
// the application.
bool TDataExport::Body(TDataSet* header, TDataSet* body, TDataSet* controlDataSet, bool numbersAsNumbers, bool toFile,
                       const std::string& keyFields) {
    if (!header || !body || !header->Active() || !body->Active() || header->IsEmpty()) return true;
    TExportRun run(dm_, !toFile);
    auto* excel = dynamic_cast<TOLEExcel*>(dm_.OLEExcel1);
    std::string folder;
    std::unique_ptr<TXLSExport> xls;
    if (toFile) {
        folder = run.Folder();
        if (folder.empty()) return false;
        xls = std::make_unique<TXLSExport>(run.FileName(folder, ".xls"), run.CodePage());
        if (!xls->Open()) {
            dm_.Form().ShowMessageBox("create file: " + xls->FileName() + "  failed!", "", fmiNone);
            return false;
        }
    } else if (!PrepareApplication(excel, run)) {
        return false;
    }

    // Body columns are the body's visible fields. Key columns are the header fields whose names
    // match an entry of keyFields, with case and surrounding spaces ignored, in header field
    // order: "TK002, TK001" gives TK001 then TK002 if that is the header order. A name listed
    // twice gives two columns.
    TBodyRows rows{*header, *body, {}, VisibleFields(*body)};
    const std::vector<std::string> keys = SplitString(keyFields, ',');
    for (int i = 0; i < header->FieldCount(); ++i) {
        TField* f = &header->Fields()[i];
        for (const std::string& k : keys)
            if (SameText(Trim(k), f->FieldName())) rows.keys.push_back(f);
    }
    std::unique_ptr<TXlsxExport> xlsx;
    bool ok = true;
    {
        // Both data sets are guarded, because Count and Write move the header and EachRecord may
        // move the body.
        TPositionGuard headerGuard(header);
        TPositionGuard bodyGuard(body);
        try {
            // The progress window opens with the header's count and is set to the row limit once
            // the body rows are counted.
            auto progress = run.Progress(header->RecordCount());
            if (auto* cds = dynamic_cast<TClientDataSet*>(header)) dm_.FetchAll(*cds);
            const int count = rows.Count();
            int limit = count;
            if (count > kMaxDataRows) {
                run.Error(run.Display(TooManyRows(count)));
                limit = kMaxDataRows;
                if (run.Ask(run.Display(Format(kAllAsXlsx, {count})))) {
                    // In application mode no folder exists yet, so it is made only now. If it
                    // cannot be made, or the .xlsx fails to open, the export continues into the
                    // application limited to kMaxDataRows rows.
                    if (folder.empty()) folder = run.Folder();
                    if (!folder.empty()) {
                        xlsx = std::make_unique<TXlsxExport>(run.FileName(folder, ".xlsx"), run.CodePage());
                        if (xlsx->Open(run.ProgramID())) {
                            limit = count;
                        } else {
                            dm_.Form().ShowMessageBox("create file: " + xlsx->FileName() + "  failed!", "", fmiNone);
                            xlsx.reset();
                        }
                    }
                }
            }
            progress->SetRange(0, limit);
            std::unique_ptr<TCellSink> sink;
            if (xlsx)
                sink = std::make_unique<TXlsxSink>(*xlsx, toFile ? nullptr : excel);
            else if (toFile)
                sink = std::make_unique<TXlsSink>(*xls);
            else
                sink = std::make_unique<TOleSink>(*excel);
            if (xls && !xlsx) xls->Workbook().SetSheetName(MultiByteToWide(run.ProgramID(), run.CodePage()));
            rows.WriteTitles(*sink);
            // File mode writes kFile cells, keys as text and empty numbers as empty text;
            // application mode writes kTyped cells.
            rows.Write(*sink, run, *progress, limit, toFile ? kFile : kTyped, numbersAsNumbers, controlDataSet, toFile,
                       toFile);
        } catch (const std::exception& e) {
            WriteAlertLog(kLogSource, std::string("export: ") + e.what());
            ok = false;
        }
    }
    // With an .xlsx in application mode, the unused application is quit before the file is
    // offered.
    if (xlsx) {
        xls.reset();
        if (excel && !toFile) Disconnect(*excel);
        FinishFile(*xlsx, run);
    } else if (toFile) {
        FinishFile(*xls, run);
    } else {
        SaveThroughApplication(*excel, run);
    }
    return ok;
}

}  // namespace tv
