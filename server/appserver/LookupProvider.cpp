/*
 * Serves look-up rows as a read-only data set. DataRequest stores the request and marks it
 * unloaded. The next GetRecords runs the look-up, derives the field definitions from the values
 * and then hands out rows in pages from a cursor. ApplyRecord refuses every change.
 */
#include "LookupProvider.h"

#include "platform/data/DataPacket.h"

namespace tv {

Variant TLookupProvider::DataRequest(const Variant& data) {
    // At least table and kind are required; parameters and filter may be left off.
    if (!data.IsArray() || data.HighBound(1) - data.LowBound(1) < 1)
        throw EServerError("A look-up request is [table, kind, parameters, filter]");
    const int lo = data.LowBound(1), hi = data.HighBound(1);
    table_ = VarToStr(data[lo]);
    kind_ = VarToStr(data[lo + 1]);
    params_ = hi >= lo + 2 ? data[lo + 2] : Variant();
    filter_ = hi >= lo + 3 ? VarToStr(data[lo + 3]) : std::string();
    // Forces the next GetRecords to run the look-up again and restart at the first row.
    loaded_ = false;
    return Variant(true);
}

std::string TLookupProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                        Variant&) {
    recsOut = 0;
    if (table_.empty()) throw EServerError("No look-up was requested");
    if (!loaded_ || (options & grReset)) {
        result_ = LookupService(c_.Session()).F2GetData(table_, kind_, params_, filter_, c_.Session().database);
        defs_.Clear();
        for (std::size_t col = 0; col < result_.columns.size(); ++col) {
            // A column is a float only when it has a non-blank value and every non-blank value is
            // numeric. Otherwise it is a string as wide as its longest text, at least 1, so an
            // all-blank column is a string of size 1.
            bool numeric = true, any = false;
            int size = 1;
            for (const auto& row : result_.rows) {
                const Variant& v = row[col];
                if (v.IsBlank()) continue;
                any = true;
                numeric = numeric && v.IsNumeric();
                size = std::max(size, static_cast<int>(VarToStr(v).size()));
            }
            defs_.Add(result_.columns[col], any && numeric ? ftFloat : ftString, any && numeric ? 0 : size);
        }
        cursor_ = 0;
        loaded_ = true;
    }
    TPacketWriter w(defs_);
    // Metadata requests and count 0 send the field definitions without rows and leave the cursor
    // where it is.
    if ((options & grMetaData) || count == 0) return w.Finish(false);
    // A negative count sends all remaining rows. With 25 rows, cursor 20 and count 10, end is 25.
    const std::size_t end =
        count < 0 ? result_.rows.size() : std::min(result_.rows.size(), cursor_ + static_cast<std::size_t>(count));
    for (; cursor_ < end; ++cursor_, ++recsOut) {
        w.BeginRow();
        for (std::size_t i = 0; i < result_.columns.size(); ++i) w.Set(static_cast<int>(i), result_.rows[cursor_][i]);
        w.EndRow();
    }
    // The flag stays true while rows remain after this page.
    return w.Finish(cursor_ < result_.rows.size());
}

void TLookupProvider::ApplyRecord(const TDeltaRecord&) {
    throw EUpdateError("Look-up rows are read only", kErrApplyFailed);
}

}  // namespace tv
