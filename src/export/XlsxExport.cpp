/*
 * Streams one worksheet into an .xlsx file through libxlsxwriter. Open reserves a unique temporary
 * name next to the target with mkstemp and closes that descriptor. The library then creates the
 * workbook under that name in constant-memory mode, with its scratch files in the program's
 * temporary folder, and Open adds the sheet and a red format for error cells. The write calls
 * convert text from the code page to UTF-8 and throw EXlsError when no workbook is open or the
 * library refuses a cell. Close finishes the workbook and renames it to the final name; Discard
 * removes the temporary file on failure or destruction.
 */
#include "export/XlsxExport.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>

#include "platform/os/Files.h"
#include "platform/text/CodePage.h"

namespace tv {

TXlsxExport::TXlsxExport(std::string fileName, int codePage) : fileName_(std::move(fileName)), codePage_(codePage) {}

TXlsxExport::~TXlsxExport() { Discard(); }

bool TXlsxExport::Open(const std::string& sheetName) {
    Discard();
    // Reserve a unique name beside the target; libxlsxwriter writes it on close.
    tempName_ = fileName_ + ".XXXXXX";
    const int fd = mkstemp(tempName_.data());
    if (fd < 0) {
        tempName_.clear();
        return false;
    }
    ::close(fd);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::string tmp = TempFolder();
    options.tmpdir = tmp.data();
    book_ = workbook_new_opt(tempName_.c_str(), &options);
    if (!book_) {
        Discard();
        return false;
    }
    std::string name = ToUtf8(sheetName, codePage_);
    // An empty name or one the library rejects becomes Sheet1, so the sheet name alone never makes
    // Open fail.
    if (name.empty() || workbook_validate_sheet_name(book_, name.c_str()) != LXW_NO_ERROR) name = "Sheet1";
    sheet_ = workbook_add_worksheet(book_, name.c_str());
    text_ = workbook_add_format(book_);
    error_ = workbook_add_format(book_);
    format_set_font_color(error_, LXW_COLOR_RED);
    if (!sheet_ || !text_ || !error_) {
        Discard();
        return false;
    }
    return true;
}

void TXlsxExport::Check(int error) const {
    if (error != LXW_NO_ERROR)
        throw EXlsError(std::string("Cannot write ") + fileName_ + ": " + lxw_strerror(static_cast<lxw_error>(error)));
}

// Number formats are cached by their text, so each distinct format string adds one library format
// per workbook. An empty string returns null, which means the cell gets the default format.
lxw_format* TXlsxExport::Format(const std::string& format) {
    if (format.empty()) return nullptr;
    auto it = formats_.find(format);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    format_set_num_format(f, ToUtf8(format, codePage_).c_str());
    formats_.emplace(format, f);
    return f;
}

void TXlsxExport::WriteText(int row, int col, const std::string& text) {
    if (!sheet_) throw EXlsError("Cannot write " + fileName_ + ": the file is not open");
    Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                 ToUtf8(text, codePage_).c_str(), nullptr));
}

void TXlsxExport::WriteNumber(int row, int col, double value, const std::string& format) {
    if (!sheet_) throw EXlsError("Cannot write " + fileName_ + ": the file is not open");
    Check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 Format(format)));
}

void TXlsxExport::WriteError(int row, int col) {
    if (!sheet_) throw EXlsError("Cannot write " + fileName_ + ": the file is not open");
    Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), "Error!",
                                 error_));
}

void TXlsxExport::Close() {
    if (!book_) throw EXlsError("Cannot write " + fileName_ + ": the file is not open");
    // The members are cleared before closing so that Discard, which runs on failure, does not
    // close the same workbook a second time.
    lxw_workbook* book = book_;
    book_ = nullptr;
    sheet_ = nullptr;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR || std::rename(tempName_.c_str(), fileName_.c_str()) != 0) {
        Discard();
        throw EXlsError("Cannot write " + fileName_ + ": " +
                        (error != LXW_NO_ERROR ? lxw_strerror(error) : "the file cannot be renamed"));
    }
    tempName_.clear();
}

void TXlsxExport::Discard() {
    if (book_) {
        // Closing is the only way to free the workbook; its output goes to the temporary name.
        workbook_close(book_);
        book_ = nullptr;
        sheet_ = nullptr;
    }
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
}

}  // namespace tv
