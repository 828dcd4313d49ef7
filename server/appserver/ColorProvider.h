#pragma once
// The colour provider ("pvdColor"): for every document the form's query selects, one colour
// text per rule of the user's colour rule document (the user's own, else the program's for
// everyone), with the lines nested as qryBodyColor. A rule's text comes from its first condition
// that the record meets: "bkcolor=<n>;colorx=<n>" and, when the condition says so, ";bold=Y" and
// ";italic=Y"; empty when no condition is met.
//
// Conditions are SQL written by users; they are checked like a form's condition and evaluated
// by the database in the same read-only statement that selects the documents.

#include <string>
#include <vector>

#include "HubConnection.h"
#include "platform/data/BaseProvider.h"

namespace tv {

class TColorProvider : public TBaseProvider {
public:
    explicit TColorProvider(HubConnection& connection);

    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;
    Variant DataRequest(const Variant& data) override;  // [condition, order], as pvdMain

protected:
    void ApplyRecord(const TDeltaRecord& record) override;  // colours are never written back

private:
    struct Rule {
        std::string name;  // the field: the component or body field it colours
        std::string cases;  // "CASE WHEN ... END"
    };
    void LoadRules();
    void RunQuery();
    std::string NextPacket(int count);

    HubConnection& c_;
    std::vector<Rule> head_, body_;
    TFieldDefs defs_;
    std::string condition_, order_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t cursor_ = 0;
    bool loaded_ = false, queried_ = false;
};

}  // namespace tv
