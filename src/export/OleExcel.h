#pragma once
// TOLEExcel: a component that drives the spreadsheet application ("Excel.Application") by
// late binding, cell by cell. The data modules own one (OLEExcel1) for their exports:
//
//   excel->Connect(true);          // creates the application object
//   excel->SetVisible(false);
//   excel->NewWorkbook();           // one sheet
//   excel->SetSheetName("RVMI32");
//   excel->WriteText(1, 1, nullptr, false, "设备");      // rows and columns from 1
//   excel->Decimals = 2;
//   excel->WriteFloat(2, 1, nullptr, true, 1234.5);     // number format NumberFormatText()
//   excel->SaveAs("/home/u/c_data/DS/RVMI32_20261213101500.xls");
//   excel->Connect(false);         // quits the application (AutoCloseExcel)
//
// Texts handed in are bytes in the code page UICodePage names ("936", "950", "437"); they
// reach the application as wide texts. Calls before Connect do nothing; the application's
// own errors arrive as EOleException.

#include <cstdint>
#include <string>

#include "platform/component/Component.h"
#include "platform/component/Method.h"
#include "platform/variant/Variant.h"

namespace tv {

enum TDateType : std::uint8_t {
    tpDate_1, tpDate_2, tpDate_3, tpDate_4, tpDate_5, tpDate_6, tpDate_7, tpDate_8, tpDate_9, tpDate_10, tpDate_11
};
enum TTimeType : std::uint8_t { tp_Time1, tp_Time2, tp_Time3, tp_Time4, tp_Time5, tp_Time6, tp_Time7, tp_Time8 };
enum TDateTimeType : std::uint8_t { tp_DateTime1, tp_DateTime2 };
enum TNumberType : std::uint8_t { tp_Number1, tp_Number2, tp_Number3, tp_Number4, tp_Number5 };

// The font of a written cell (the class library's font, without the display parts).
struct TExcelFont {
    std::string name = "Arial";  // bytes in the component's code page
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

class TOLEExcel : public TComponent {
public:
    explicit TOLEExcel(TComponent* owner);
    ~TOLEExcel() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Published.
    TNotifyEvent AfterConnect, BeforeConnect;
    TNotifyEvent OnOpenBook, OnCloseBook;
    bool AutoCloseExcel = true;
    std::uint16_t Decimals = 0;
    char DecimalSeparator = '.';
    bool ExceptRaise = true;
    bool Visible = false;
    TDateType DateType = tpDate_8;
    TTimeType TimeType = tp_Time1;
    TDateTimeType DateTimeType = tp_DateTime1;
    TNumberType NumberType = tp_Number4;
    std::string ThousandSign = ",";
    std::string UICodePage;  // the client setting, "936" until it is read

    // Setters of the published ordinal properties.
    void SetAutoCloseExcel(bool v) { AutoCloseExcel = v; }
    void SetDecimals(std::uint16_t v) { Decimals = v; }
    void SetExceptRaise(bool v) { ExceptRaise = v; }
    void SetVisibleFlag(bool v) { Visible = v; }
    void SetDateType(TDateType v) { DateType = v; }
    void SetTimeType(TTimeType v) { TimeType = v; }
    void SetDateTimeType(TDateTimeType v) { DateTimeType = v; }
    void SetNumberType(TNumberType v) { NumberType = v; }

    bool Connected() const { return connected_; }
    const Variant& Application() const { return excel_; }
    const Variant& Workbook() const { return workbook_; }
    const Variant& Sheet() const { return sheet_; }

    void Connect(bool open);
    void SetVisible(bool flag);
    void NewWorkbook();
    void SetSheetName(const std::string& text);
    void SelectCell(int row, int col);
    void WriteText(int row, int col, const TExcelFont* font, bool asText, const std::string& text);
    void WriteInteger(int row, int col, bool setFormat, std::int64_t value);
    void WriteFloat(int row, int col, const TExcelFont* font, bool setFormat, double value);
    void SaveAs(const std::string& fileName);
    std::string NumberFormatText() const { return NumberFormatText(NumberType, ThousandSign, Decimals); }
    static std::string NumberFormatText(TNumberType type, const std::string& thousandSign, int decimals);
    static int CompareFloat(double a, double b);

private:
    Variant Wide(const std::string& text) const;
    Variant Cell(int row, int col) const;
    void ApplyFont(const Variant& cell, const TExcelFont& font) const;

    Variant excel_;
    Variant workbook_;
    Variant sheet_;
    bool connected_ = false;
};

}  // namespace tv
