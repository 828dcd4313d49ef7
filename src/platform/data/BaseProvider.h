#pragma once
// The server side of ApplyUpdates: walks a delta and hands each changed record to ApplyRecord,
// collecting refusals into the error packet.
//
// Masters are applied before their inserted or modified lines; the lines of a deleted master
// before the master. A refused record's lines are not tried. When more records are refused
// than maxErrors allows (-1: any number), nothing stays: RollbackApply runs and the answer says
// so, and the client keeps its whole change log. Otherwise CommitApply runs and the client
// drops the records that went through.
//
//   class TDocProvider : public TBaseProvider {
//       void ApplyRecord(const TDeltaRecord& r) override {
//           if (!db.Update(r)) throw EUpdateError("Record changed by another user", kErrRecordChanged);
//       }
//   };

#include <string>
#include <vector>

#include "platform/data/Delta.h"
#include "platform/data/Provider.h"

namespace tv {

// Error codes this layer's providers report.
inline constexpr int kErrRecordChanged = 1;   // the original values no longer match
inline constexpr int kErrKeyViolation = 2;    // an inserted key exists already
inline constexpr int kErrRecordNotFound = 3;  // the record (or its master) is gone
inline constexpr int kErrApplyFailed = 4;     // any other refusal

// Thrown by ApplyRecord to refuse a record with an error code and a context text.
class EUpdateError : public EDatabaseError {
public:
    EUpdateError(std::string message, int errorCode, std::string context = {})
        : EDatabaseError(std::move(message)), errorCode_(errorCode), context_(std::move(context)) {}
    const char* ClassName() const noexcept override { return "EUpdateError"; }
    int ErrorCode() const { return errorCode_; }
    const std::string& Context() const { return context_; }

private:
    int errorCode_;
    std::string context_;
};

class TBaseProvider : public TProvider {
public:
    std::string ApplyUpdates(std::string_view delta, int maxErrors, int& errorCount, Variant& ownerData) override;

protected:
    virtual void BeginApply(Variant& ownerData) { (void)ownerData; }
    virtual void CommitApply() {}
    virtual void RollbackApply() {}
    // Applies one record; throws (EUpdateError for a coded refusal) to refuse it.
    virtual void ApplyRecord(const TDeltaRecord& record) = 0;
    // The values the server holds for a refused record, sent back with the error.
    virtual bool CurrentValues(const TDeltaRecord& record, std::vector<Variant>& values) {
        (void)record;
        (void)values;
        return false;
    }

private:
    bool Resolve(const TDeltaRecord& record, TUpdateErrorWriter& errors, int maxErrors);
    bool Refuse(const TDeltaRecord& record, TUpdateErrorWriter& errors, int code, const std::string& message,
                const std::string& context, int maxErrors);
};

}  // namespace tv
