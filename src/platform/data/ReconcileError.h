#pragma once
// The error a reconcile handler receives for a record the server refused: the server's
// message and context, its error code, the code of the previous refusal of the same record
// (0 the first time) and the values the server holds now, when it sent them.

#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/variant/Variant.h"

namespace tv {

class EReconcileError : public EDatabaseError {
public:
    EReconcileError(std::string message, std::string context, int errorCode, int previousError)
        : EDatabaseError(std::move(message)),
          context_(std::move(context)),
          errorCode_(errorCode),
          previousError_(previousError) {}
    const char* ClassName() const noexcept override { return "EReconcileError"; }
    const std::string& Context() const { return context_; }
    int ErrorCode() const { return errorCode_; }
    int PreviousError() const { return previousError_; }
    // The server's current values in field-definition order; empty when it sent none.
    const std::vector<Variant>& CurrentValues() const { return current_; }
    void SetCurrentValues(std::vector<Variant> values) { current_ = std::move(values); }

private:
    std::string context_;
    int errorCode_;
    int previousError_;
    std::vector<Variant> current_;
};

}  // namespace tv
