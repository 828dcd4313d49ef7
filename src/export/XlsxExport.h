#pragma once
// TXlsxExport: writes one sheet to an .xlsx file with libxlsxwriter in its constant-memory
// mode, for exports beyond the 65,536 rows of an .xls sheet. Rows must come in order (cells
// of one row in any order); memory stays bounded whatever the row count. The workbook is
// written under a temporary name and renamed on Close, so a failure leaves nothing behind.
//
//   TXlsxExport xlsx("/home/u/c_data/DS/RVMI32_20261213101500.xlsx", 936);
//   if (!xlsx.Open()) ...
//   xlsx.WriteText(0, 0, "设备");
//   xlsx.WriteNumber(1, 0, 1234.5, "#,##0.00_ ");
//   xlsx.WriteError(1, 1);             // "Error!" in red
//   xlsx.Close();                      // EXlsError when the file cannot be written

#include <map>
#include <string>

#include "export/BiffWriter.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tv {

class TXlsxExport {
public:
    static constexpr int kMaxRows = 1048576;

    TXlsxExport(std::string fileName, int codePage);
    ~TXlsxExport();
    TXlsxExport(const TXlsxExport&) = delete;
    TXlsxExport& operator=(const TXlsxExport&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool Open(const std::string& sheetName = "Sheet1");
    void WriteText(int row, int col, const std::string& text);
    void WriteNumber(int row, int col, double value, const std::string& format = {});
    void WriteError(int row, int col);
    void Close();

private:
    lxw_format* Format(const std::string& format);
    void Check(int error) const;
    void Discard();

    std::string fileName_;
    std::string tempName_;
    int codePage_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* error_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
};

}  // namespace tv
