/*
 * Implements the spreadsheet automation component. It registers the published properties and
 * events, keeps the application, workbook and sheet as late-bound variants, and turns each write
 * into property sets on one cell. Connect(true) must come first, because every writer returns at
 * once while connected_ is false. Texts pass through Wide, which converts bytes in the UICodePage
 * code page. NumberFormatText builds the number format that WriteFloat applies.
 */
#include "export/OleExcel.h"

#include <cmath>

#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// Names listed in enum order, so the published enum properties map to the enumerator values.
const TEnumInfo kDateTypes{{"tpDate_1", "tpDate_2", "tpDate_3", "tpDate_4", "tpDate_5", "tpDate_6", "tpDate_7",
                            "tpDate_8", "tpDate_9", "tpDate_10", "tpDate_11"}};
const TEnumInfo kTimeTypes{
    {"tp_Time1", "tp_Time2", "tp_Time3", "tp_Time4", "tp_Time5", "tp_Time6", "tp_Time7", "tp_Time8"}};
const TEnumInfo kDateTimeTypes{{"tp_DateTime1", "tp_DateTime2"}};
const TEnumInfo kNumberTypes{{"tp_Number1", "tp_Number2", "tp_Number3", "tp_Number4", "tp_Number5"}};

// Values handed to the font's Underline property; kRed is the Color given to negative numbers.
constexpr int kUnderlineSingle = 2;
constexpr int kUnderlineNone = -4142;
constexpr int kRed = 255;

}  // namespace

const TClassInfo& TOLEExcel::StaticClass() {
    using T = TOLEExcel;
    // Built once on first call. The DecimalSeparator setter keeps only the first character and
    // falls back to '.' on an empty text.
    static const TClassInfo info =
        ClassBuilder<T>("TOLEExcel", &TComponent::StaticClass())
            .Creatable()
            .Event("AfterConnect", &T::AfterConnect)
            .Event("BeforeConnect", &T::BeforeConnect)
            .Bool(
                "AutoCloseExcel", [](const T& o) { return o.AutoCloseExcel; }, &T::SetAutoCloseExcel)
            .Event("OnOpenBook", &T::OnOpenBook)
            .Event("OnCloseBook", &T::OnCloseBook)
            .Int(
                "Decimals", [](const T& o) { return o.Decimals; }, &T::SetDecimals)
            .Text(
                "DecimalSeparator", [](const T& o) { return std::string(1, o.DecimalSeparator); },
                [](T& o, const std::string& v) { o.DecimalSeparator = v.empty() ? '.' : v[0]; })
            .Bool(
                "ExceptRaise", [](const T& o) { return o.ExceptRaise; }, &T::SetExceptRaise)
            .Bool(
                "Visible", [](const T& o) { return o.Visible; }, &T::SetVisibleFlag)
            .Enum(
                "DateType", kDateTypes, [](const T& o) { return o.DateType; }, &T::SetDateType)
            .Enum(
                "TimeType", kTimeTypes, [](const T& o) { return o.TimeType; }, &T::SetTimeType)
            .Enum(
                "DateTimeType", kDateTimeTypes, [](const T& o) { return o.DateTimeType; }, &T::SetDateTimeType)
            .Enum(
                "NumberType", kNumberTypes, [](const T& o) { return o.NumberType; }, &T::SetNumberType)
            .Text(
                "ThousandSign", [](const T& o) { return o.ThousandSign; },
                [](T& o, const std::string& v) { o.ThousandSign = v; })
            .Text(
                "UICodePage", [](const T& o) { return o.UICodePage; },
                [](T& o, const std::string& v) { o.UICodePage = v; })
            .Build();
    return info;
}

TOLEExcel::TOLEExcel(TComponent* owner) : TComponent(owner), UICodePage("936") {
    const TVeltraneIniC ini;
    // The ini setting replaces the "936" default only when it is not empty.
    if (!ini.UICodePage.empty()) UICodePage = ini.UICodePage;
}

TOLEExcel::~TOLEExcel() {
    if (!connected_) return;
    // Exceptions are swallowed because one escaping a destructor would end the program.
    try {
        Connect(false);
    } catch (...) {
        // An application that is already gone cannot be told to quit.
    }
}

void TOLEExcel::Connect(bool open) {
    // Both events fire on every call, in either direction, even when nothing changes.
    if (BeforeConnect) BeforeConnect(this);
    if (open) {
        // A second open keeps the existing application object.
        if (!connected_) {
            excel_ = Variant(CreateOleObject("Excel.Application"));
            connected_ = true;
        }
    } else {
        // The fields are cleared and connected_ dropped before Quit, so a Quit that throws still
        // leaves the component disconnected. Without AutoCloseExcel the references are only
        // released and the application keeps running.
        if (connected_ && AutoCloseExcel && !VarIsEmpty(excel_)) {
            Variant app = excel_;
            excel_.Clear();
            workbook_.Clear();
            sheet_.Clear();
            connected_ = false;
            app.Call("Quit");
        }
        excel_.Clear();
        workbook_.Clear();
        sheet_.Clear();
        connected_ = false;
    }
    if (AfterConnect) AfterConnect(this);
}

void TOLEExcel::SetVisible(bool flag) {
    if (!connected_) return;
    Visible = flag;
    excel_.Set("Visible", Variant(flag));
}

void TOLEExcel::NewWorkbook() {
    if (!connected_) return;
    // Set on the application so that Add creates a workbook with one sheet; sheet_ then takes that
    // active sheet.
    excel_.Set("SheetsInNewWorkbook", Variant(1));
    workbook_ = excel_.Get("Workbooks").Call("Add");
    sheet_ = workbook_.Get("ActiveSheet");
    if (OnOpenBook) OnOpenBook(this);
}

void TOLEExcel::SetSheetName(const std::string& text) {
    if (!connected_) return;
    sheet_.Set("Name", Wide(text));
}

Variant TOLEExcel::Wide(const std::string& text) const {
    // A code page that is not a number falls back to 936.
    int codePage = StrToIntDef(UICodePage, 936);
    return Variant(MultiByteToWide(text, codePage));
}

// Rows and columns count from 1, as the application's Cells property does.
Variant TOLEExcel::Cell(int row, int col) const { return sheet_.Get("Cells", {Variant(row), Variant(col)}); }

void TOLEExcel::SelectCell(int row, int col) {
    if (!connected_) return;
    Cell(row, col).Call("Select");
}

void TOLEExcel::ApplyFont(const Variant& cell, const TExcelFont& font) const {
    Variant f = cell.Get("Font");
    f.Set("Name", Wide(font.name));
    // FontStyle is set only for bold or italic, so a plain font leaves the cell's existing style.
    if (font.bold || font.italic)
        f.Set("FontStyle", Variant(std::string(font.bold && font.italic ? "Bold Italic"
                                               : font.bold              ? "Bold"
                                                                        : "Italic")));
    f.Set("Underline", Variant(font.underline ? kUnderlineSingle : kUnderlineNone));
    f.Set("Strikethrough", Variant(font.strikeout));
    f.Set("Size", Variant(font.size));
}

void TOLEExcel::WriteText(int row, int col, const TExcelFont* font, bool asText, const std::string& text) {
    if (!connected_) return;
    Variant cell = Cell(row, col);
    // The text format "@" is set before the value, so the value is stored as text even when it
    // looks like a number.
    if (asText) {
        SelectCell(1, 1);
        cell.Set("NumberFormatLocal", Variant(std::string("@")));
    }
    if (font) ApplyFont(cell, *font);
    cell.Set("Value", Wide(text));
}

void TOLEExcel::WriteInteger(int row, int col, bool setFormat, std::int64_t value) {
    if (!connected_) return;
    Variant cell = Cell(row, col);
    if (setFormat) {
        SelectCell(1, 1);
        cell.Set("NumberFormatLocal", Variant(std::string("0_ ")));
    }
    cell.Set("Value", Variant(value));
}

void TOLEExcel::WriteFloat(int row, int col, const TExcelFont* font, bool setFormat, double value) {
    if (!connected_) return;
    Variant cell = Cell(row, col);
    if (setFormat) {
        SelectCell(1, 1);
        // The format comes from the current NumberType, ThousandSign and Decimals, and goes
        // through Wide because the thousand sign may be a multibyte text.
        cell.Set("NumberFormatLocal", Wide(NumberFormatText()));
    }
    if (font) {
        // Red applies only when a font is given, and ApplyFont sets no colour, so the red stays.
        if (value < 0) cell.Get("Font").Set("Color", Variant(kRed));
        ApplyFont(cell, *font);
    }
    cell.Set("Value", Variant(value));
}

void TOLEExcel::SaveAs(const std::string& fileName) {
    if (!connected_) return;
    workbook_.Call("SaveAs", {Variant(fileName)});
}

std::string TOLEExcel::NumberFormatText(TNumberType type, const std::string& thousandSign, int decimals) {
    // With decimals 2 and thousand sign ",", z is "0.00", g is "#,##" and gz is "#,##0.00".
    // tp_Number4 then gives "#,##0.00_ " and tp_Number5 gives "#,##0.00_ ;-#,##0.00 ". An empty
    // sign leaves "0.00", and decimals of 0 or less give "0".
    const std::string z = decimals <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
    const std::string g = thousandSign.empty() ? "" : "#" + thousandSign + "##";
    const std::string gz = g + z;
    switch (type) {
        // tp_Number1 and tp_Number2 build the same text.
        case tp_Number1:
            return gz + "_);" + "(" + gz + ")";
        case tp_Number2:
            return gz + "_);(" + gz + ")";
        case tp_Number3:
            return gz + ";" + gz;
        case tp_Number4:
            return gz + "_ ";
        case tp_Number5:
            return gz + "_ ;" + "-" + gz + " ";
    }
    // Reached only for a type outside the enumerators.
    return gz;
}

int TOLEExcel::CompareFloat(double a, double b) {
    // Within 1e-8 counts as equal. Otherwise the result is 1 when b is the larger, so
    // CompareFloat(1, 2) is 1 and CompareFloat(2, 1) is -1.
    if (std::fabs(a - b) < 1e-8) return 0;
    return b > a ? 1 : -1;
}

}  // namespace tv
