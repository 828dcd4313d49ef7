/*
 * Builds a one-sheet .xls workbook in memory and gives it its final name only after all of its
 * bytes have reached the disk. Open creates a unique temporary file beside the target. The write
 * calls fill the in-memory book, and text is converted from the code page to wide characters.
 * Close writes the book to that file, syncs it, closes it and renames it. Discard runs from the
 * destructor and on every failure; it closes the descriptor and removes the temporary file.
 */
#include "export/XLSExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text/CodePage.h"

namespace tv {

TXLSExport::TXLSExport(std::string fileName, int codePage) : fileName_(std::move(fileName)), codePage_(codePage) {}

TXLSExport::~TXLSExport() { Discard(); }

bool TXLSExport::Open() {
    Discard();
    tempName_ = fileName_ + ".XXXXXX";
    fd_ = mkstemp(tempName_.data());
    if (fd_ < 0) {
        tempName_.clear();
        return false;
    }
    // umask can be read only by setting it, so the old mask is put back at once; the file then
    // gets 0666 less the mask instead of the 0600 that mkstemp gives.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return true;
}

void TXLSExport::WriteText(int row, int col, const std::string& text) {
    book_.WriteText(row, col, MultiByteToWide(text, codePage_));
}

void TXLSExport::WriteNumber(int row, int col, double value) { book_.WriteNumber(row, col, value); }

void TXLSExport::Close() {
    if (fd_ < 0) throw EXlsError("Cannot write " + fileName_ + ": the file is not open");
    const std::string bytes = book_.FileBytes();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero bytes sets no errno, so it is reported as ENOSPC.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!error && ::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && !error) error = errno;
    fd_ = -1;
    if (!error && ::rename(tempName_.c_str(), fileName_.c_str()) != 0) error = errno;
    if (error) {
        Discard();
        throw EXlsError("Cannot write " + fileName_ + ": " + std::strerror(error));
    }
    tempName_.clear();
}

void TXLSExport::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
}

}  // namespace tv
