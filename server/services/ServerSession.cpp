/*
 * Open looks up the user and the company in UTF-8, because the company's code page is not yet
 * known. It fills the session from those rows, opens and upgrades the company database, and only
 * then sets the storage to the company's code page.
 */
#include "ServerSession.h"

#include "platform/text/Strings.h"
#include "schema/Installation.h"

namespace tv {

ServerSession ServerSession::Open(Storage& storage, const std::string& user, const std::string& company) {
    ServerSession s;
    s.storage = &storage;
    CodePageScope utf8(storage, kUtf8CodePage);
    SqlRows u = storage.Query("SELECT MA004, MA006, MA007 FROM KLBMA WHERE MA001 = ?", {user});
    // An active user needs MA007 = "Y". MA006 = "Y" allows batches.
    if (u.empty() || u.rows[0][2].AsString() != "Y") throw EServerError("Unknown or inactive user " + user);
    SqlRows c = storage.Query("SELECT MB003, MB005 FROM KLBMB WHERE MB001 = ?", {company});
    if (c.empty()) throw EServerError("Unknown company " + company);
    s.user = user;
    s.userGroup = u.rows[0][0].AsString();
    s.mayRunBatches = u.rows[0][1].AsString() == "Y";
    s.company = company;
    s.database = c.rows[0][0].AsString();
    // A missing or non-numeric code page falls back to 936.
    s.codePage = StrToIntDef(c.rows[0][1].AsString(), 936);
    storage.OpenCompany(s.database);
    // A database made by an older release gets the columns this one reads.
    Installation(storage).UpgradeCompany();
    storage.SetCodePage(s.codePage);
    return s;
}

void ServerSession::RequireDatabase(std::string_view name) const {
    // The comparison ignores case, and an empty name always passes.
    if (!name.empty() && !SameText(name, database))
        throw EServerError("Database " + std::string(name) + " is not the database of company " + company);
}

}  // namespace tv
