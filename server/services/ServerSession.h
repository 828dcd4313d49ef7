#pragma once
// Who is asking: the logged-in user, the company and its database. Every server operation runs
// for one session and reaches only that company's database.
//
//   ServerSession s = ServerSession::Open(storage, "admin", "DEMO");  // after Login succeeded
//   CheckService(s).CheckValue("CMSMQ", "01", "DEMO", keys);

#include <string>

#include "storage/Storage.h"

namespace tv {

// A refused or failed server operation, with a message for the caller.
TV_DECLARE_EXCEPTION(EServerError, Exception)

struct ServerSession {
    Storage* storage = nullptr;
    std::string user;
    std::string userGroup;
    std::string company;
    std::string database;
    int codePage = 936;           // the company database's code page: texts travel in it
    bool mayRunBatches = false;   // TransactionSQL

    // Opens the company's database on the storage and reads the user's profile. Raises
    // EServerError for an unknown or inactive user, or an unknown company.
    static ServerSession Open(Storage& storage, const std::string& user, const std::string& company);

    // The database named by a client must be the session's own (or empty, meaning the same).
    void RequireDatabase(std::string_view name) const;
    Storage& db() const { return *storage; }
};

}  // namespace tv
