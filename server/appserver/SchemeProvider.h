#pragma once
// Saved query conditions ("pvdConSave") of one user and program, and the calls that change them
// (LoadTable, InsertConTable, DeleteConTable, ChangeConName, ShareConTable). A user reads their
// own schemes and the ones others share with the company, and changes only their own. The changing calls answer an empty text on success and the reason
// otherwise, as the query form expects; they never change a scheme through the change log.

#include <string>

#include "HubConnection.h"
#include "platform/data/BaseProvider.h"

namespace tv {

class TSchemeProvider : public TBaseProvider {
public:
    explicit TSchemeProvider(HubConnection& connection);

    std::string GetRecords(int count, int& recsOut, int options, const std::string& commandText,
                           const Variant& params, Variant& ownerData) override;

    void LoadTable(const std::string& user, const std::string& program);
    // The scheme is dated by the server, whatever day the form sends.
    std::string Insert(const std::string& name, const std::string& user, const std::string& program,
                       const std::string& content, int page, bool replace);
    std::string Remove(const std::string& name, const std::string& user, const std::string& program);
    std::string Rename(const Variant& from, const Variant& to);
    // A shared scheme is listed for every user of the company; only its owner changes it.
    std::string Share(const std::string& name, const std::string& user, const std::string& program, bool shared);

protected:
    void ApplyRecord(const TDeltaRecord& record) override;

private:
    std::string CheckOwner(const std::string& user, const std::string& program);
    bool Exists(const std::string& name, const std::string& user, const std::string& program);

    HubConnection& c_;
    std::string program_;
    TFieldDefs defs_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t cursor_ = 0;
};

}  // namespace tv
