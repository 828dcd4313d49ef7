/*
 * Runs one ApplyUpdates call as a transaction: the packet is parsed into a delta, BeginApply
 * starts the work, each top-level record is resolved in turn with its detail lines, and refusals
 * are gathered into the error writer. The refusal count against maxErrors then picks CommitApply
 * or RollbackApply, and the writer's finished packet is the answer.
 */
#include "platform/data/BaseProvider.h"

namespace tv {

std::string TBaseProvider::ApplyUpdates(std::string_view packet, int maxErrors, int& errorCount, Variant& ownerData) {
    TDelta delta(packet);
    TUpdateErrorWriter errors(delta.FieldDefs());
    BeginApply(ownerData);
    bool goOn = true;
    try {
        for (const TDeltaRecord& r : delta.Records())
            if (!(goOn = Resolve(r, errors, maxErrors))) break;
    } catch (...) {
        RollbackApply();
        throw;
    }
    errorCount = errors.Count();
    // With maxErrors 0 a single refusal rolls everything back; with -1 the apply always commits.
    const bool committed = maxErrors < 0 || errorCount <= maxErrors;
    if (committed) CommitApply();
    else RollbackApply();
    return errors.Finish(committed);
}

bool TBaseProvider::Refuse(const TDeltaRecord& r, TUpdateErrorWriter& errors, int code, const std::string& message,
                           const std::string& context, int maxErrors) {
    std::vector<Variant> current;
    try {
        // Failing to read current values, by answer or by exception, sends the error with an empty
        // value list instead of losing the refusal.
        if (!CurrentValues(r, current)) current.clear();
    } catch (...) {
        current.clear();
    }
    errors.Add(r, code, message, context, current);
    return maxErrors < 0 || errors.Count() <= maxErrors;
}

bool TBaseProvider::Resolve(const TDeltaRecord& r, TUpdateErrorWriter& errors, int maxErrors) {
    auto lines = [&]() {
        for (int f = 0; f < r.FieldDefs().Count(); ++f)
            for (const TDeltaRecord& line : r.Lines(f))
                if (!Resolve(line, errors, maxErrors)) return false;
        return true;
    };
    const bool deleting = r.Kind() == TDeltaKind::Delete;
    if (deleting && !lines()) return false;
    if (r.HasOwnChange()) {
        try {
            ApplyRecord(r);
        } catch (const EUpdateError& e) {
            return Refuse(r, errors, e.ErrorCode(), e.Message(), e.Context(), maxErrors);
        } catch (const Exception& e) {
            return Refuse(r, errors, kErrApplyFailed, e.Message(), e.ClassName(), maxErrors);
        } catch (const std::exception& e) {
            return Refuse(r, errors, kErrApplyFailed, e.what(), {}, maxErrors);
        }
    }
    // For a deleted record the lines already ran above, so the short circuit keeps them from
    // running twice.
    return deleting || lines();
}

}  // namespace tv
