/*
 * Turns each event into one time-stamped line, escaping client text, and appends it to the log
 * file or standard error under a mutex.
 */
#include "DaemonLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tv {

// User names and messages come from clients: one entry stays one line, and no byte of theirs
// reaches a terminal as a control (C0, DEL, or C1 in UTF-8).
std::string DaemonLog::Escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escaped = [&](unsigned char b) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    // Example: "a\nb" becomes "a\x0Ab"; a C1 control is the pair 0xC2 followed by 0x80 to 0x9F,
    // and both bytes are escaped, while other UTF-8 passes unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            escaped(b);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escaped(b);
            escaped(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

void DaemonLog::Write(std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second, from the epoch count modulo 1000.
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d/%02d/%02d %02d:%02d:%02d:%03d] ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    std::string line = stamp;
    line += Escape(text);
    line += '\n';
    std::lock_guard lock(mutex_);
    int fd = 2;
    // The file is opened for each line with O_APPEND, so a moved or deleted log is recreated on
    // the next write; when it cannot be opened the line goes to standard error.
    if (!file_.empty()) fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) fd = 2;
    [[maybe_unused]] auto n = ::write(fd, line.data(), line.size());
    if (fd != 2) ::close(fd);
}

}  // namespace tv
