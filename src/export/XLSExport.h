#pragma once
// TXLSExport: writes one sheet of text and number cells to an .xls file without the
// spreadsheet application. Open reserves a temporary file beside the target, so a folder that
// cannot take the file fails before any cell is written; Close writes the workbook there and
// renames it to the final name; a writer freed without Close leaves nothing behind.
//
//   TXLSExport xls("/home/u/c_data/DS/RVMI32_20261213101500.xls", 936);
//   if (!xls.Open()) ...               // "create file: ... failed!"
//   xls.WriteText(0, 0, "设备");        // rows and columns from 0; bytes in code page 936
//   xls.WriteNumber(1, 0, 12.5);
//   xls.Close();                       // EXlsError when the file cannot be written

#include <string>

#include "export/BiffWriter.h"

namespace tv {

class TXLSExport {
public:
    TXLSExport(std::string fileName, int codePage);
    ~TXLSExport();
    TXLSExport(const TXLSExport&) = delete;
    TXLSExport& operator=(const TXLSExport&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool Open();
    void WriteText(int row, int col, const std::string& text);
    void WriteNumber(int row, int col, double value);
    void Close();

    TBiffWorkbook& Workbook() { return book_; }

private:
    void Discard();

    std::string fileName_;
    std::string tempName_;
    int codePage_;
    int fd_ = -1;
    TBiffWorkbook book_;
};

}  // namespace tv
