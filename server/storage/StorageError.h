#pragma once
// The one exception type of the storage layer: the database's error code and the statement
// that failed travel with the message, so a caller can log both without parsing text.

#include <string>

#include "platform/base/Exceptions.h"

namespace tv {

class EStorageError : public EDatabaseError {
public:
    // Codes of our own, for refusals that happen before the database sees the statement.
    static constexpr int kRefused = -1;      // read-only or table limits
    static constexpr int kBadName = -2;      // a database or table name that is not allowed
    static constexpr int kNotOpen = -3;      // no company database is open
    static constexpr int kTimeLimit = -4;    // a client statement ran out of time
    static constexpr int kMemoryLimit = -5;  // a client statement wanted more memory than allowed

    EStorageError(std::string message, int code, std::string statement = {})
        : EDatabaseError(std::move(message)), code_(code), statement_(std::move(statement)) {}
    int Code() const noexcept { return code_; }
    const std::string& Statement() const noexcept { return statement_; }
    const char* ClassName() const noexcept override { return "EStorageError"; }

private:
    int code_;
    std::string statement_;
};

}  // namespace tv
