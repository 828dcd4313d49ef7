#pragma once
// The look-up window's rows as a data set ("pvdF2Win"): the form sends [table, kind, parameters,
// filter] with AS_DataRequest and opens the data set; the columns are those of the look-up
// (LookupService), texts as strings, numbers as floats.

#include <string>

#include "HubConnection.h"
#include "platform/data/BaseProvider.h"
#include "services/LookupService.h"

namespace tv {

class TLookupProvider : public TBaseProvider {
public:
    explicit TLookupProvider(HubConnection& connection) : c_(connection) {}

    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;
    Variant DataRequest(const Variant& data) override;

protected:
    void ApplyRecord(const TDeltaRecord& record) override;

private:
    HubConnection& c_;
    std::string table_, kind_, filter_;
    Variant params_;
    LookupResult result_;
    TFieldDefs defs_;
    std::size_t cursor_ = 0;
    bool loaded_ = false;
};

}  // namespace tv
