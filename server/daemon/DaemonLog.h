#pragma once
// The daemon's log: one line per event, "[YYYY/MM/DD hh:nn:ss:zzz] text", to a file or to
// standard error. Callers pass user names, addresses, class and member names and error
// messages; passwords, tokens and call arguments never reach it. Control bytes are written as
// \xNN, so a client's text cannot forge or hide entries.

#include <mutex>
#include <string>
#include <string_view>

namespace tv {

class DaemonLog {
public:
    explicit DaemonLog(std::string file = {}) : file_(std::move(file)) {}
    void Write(std::string_view text);
    static std::string Escape(std::string_view text);

private:
    std::string file_;
    std::mutex mutex_;
};

}  // namespace tv
