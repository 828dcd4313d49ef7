#pragma once
// A provider over rows held in memory, for tests of the data-set layer and for stand-ins that
// need no database. It hands out packets of the requested size, keeps the last DataRequest,
// and applies deltas with the checks a database provider makes: a modified or deleted record
// must still have the original values the client saw (kErrRecordChanged), an inserted key must
// be new (kErrKeyViolation), and lines need their master (kErrRecordNotFound).
//
//   TMemoryProvider p(defs, {"TK001", "TK002"});
//   p.SetLineKeys("qryBody", {"TL003"});
//   p.AddRow({"EQ01", "0001"}).lines[2] = {{{"0001", 5.0}}};   // row with one line
//   cds.SetProvider(std::shared_ptr<TProvider>(&p, [](auto*) {}));

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/data/BaseProvider.h"
#include "platform/data/FieldDefs.h"

namespace tv {

class TMemoryProvider : public TBaseProvider {
public:
    struct Row {
        std::vector<Variant> values;               // in field-definition order
        std::map<int, std::vector<Row>> lines;     // by data-set field index
    };

    TMemoryProvider(TFieldDefs defs, std::vector<std::string> keyFields);

    const TFieldDefs& FieldDefs() const { return defs_; }
    void SetLineKeys(const std::string& nestedField, std::vector<std::string> keys);
    Row& AddRow(std::vector<Variant> values);
    std::vector<Row>& Rows() { return rows_; }
    const Variant& LastRequest() const { return lastRequest_; }
    // Called before each record is applied; throw to refuse it (tests inject failures here).
    std::function<void(const TDeltaRecord&)> OnApply;
    int ApplyCount() const { return applyCount_; }

    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;
    Variant DataRequest(const Variant& data) override;

protected:
    void BeginApply(Variant& ownerData) override;
    void CommitApply() override;
    void RollbackApply() override;
    void ApplyRecord(const TDeltaRecord& record) override;
    bool CurrentValues(const TDeltaRecord& record, std::vector<Variant>& values) override;

private:
    std::vector<Row>* LinesOf(const TDeltaRecord& record, bool useNew, const TFieldDefs** defs,
                              const std::vector<std::string>** keys);
    Row* Find(std::vector<Row>& rows, const TFieldDefs& defs, const std::vector<std::string>& keys,
              const TDeltaRecord& record, bool useNew);
    void WriteRow(class TPacketWriter& w, const TFieldDefs& defs, const Row& row) const;

    TFieldDefs defs_;
    std::vector<std::string> keys_;
    std::map<std::string, std::vector<std::string>> lineKeys_;
    std::vector<Row> rows_;
    std::vector<Row> saved_;  // for rolling back
    std::size_t cursor_ = 0;
    Variant lastRequest_;
    int applyCount_ = 0;
};

}  // namespace tv
