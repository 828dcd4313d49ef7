#pragma once
// One connection of the application server: its own storage connection, the session (user,
// company, database), the program it serves and the user's rights on it, and the small state
// the forms set between calls (top-row limit, automatic numbering, the number last assigned).
// The server object and its providers share it; it lives as long as the server object.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProgramCatalogue.h"
#include "RightsProfile.h"
#include "services/ServerSession.h"

namespace tv {

// The server's date "YYYYMMDD" (local time).
std::string ServerToday();
// A storage connection to the database the server settings name (ServerSettings::DefaultFile:
// SQLite in $TV_DATA_DIR by default, or PostgreSQL); raises EServerError when there is none.
std::unique_ptr<Storage> OpenInstallation();
// Where a server object gets its storage connections: OpenInstallation in-process; a daemon
// hands in its own (PostgreSQL, another data folder).
using StorageFactory = std::function<std::unique_ptr<Storage>()>;

class HubConnection;

// Why a connection was refused; the number is what "Connect" answers.
enum class ConnectResult {
    Ok = 0,
    UnknownUser = 1,     // no such user, inactive, or login disabled
    UnknownCompany = 2,  // no such company, or the database is not the company's
    UnknownProgram = 3,  // not a program of the installation that this server serves
    NoRights = 4,        // no power record for the company and program
};

// Opens a connection to the installation for a program, user and company (database empty: the
// company's own). The user was authenticated by whoever hands the call in: the host for an
// in-process server, the socket layer of the daemon.
ConnectResult OpenConnection(const StorageFactory& storage, const std::string& program, const std::string& user,
                             const std::string& company, const std::string& database,
                             std::unique_ptr<HubConnection>& connection);

class HubConnection {
public:
    HubConnection(std::unique_ptr<Storage> storage, ServerSession session, const ProgramDef& program,
                  RightsProfile rights, std::string serverValues);

    Storage& db() { return *storage_; }
    const ServerSession& Session() const { return session_; }
    const ProgramDef& Program() const { return *program_; }
    const RightsProfile& Rights() const { return rights_; }
    void SetRights(RightsProfile rights) { rights_ = std::move(rights); }
    const std::string& ServerValues() const { return serverValues_; }
    std::string ServerValue(std::string_view name) const;

    int topRow = 0;        // at most this many documents per query; 0: no limit
    bool isSeq = false;    // the next saved new document is numbered by the server
    std::string seqNo;     // the number given to the last new document
    int recordCount = 0;   // documents the last query delivers

    // A catalogue message in the session's code page, "%s" replaced by the arguments in order.
    std::string Message(const std::string& code, const std::vector<std::string>& args = {});

private:
    std::unique_ptr<Storage> storage_;
    ServerSession session_;
    const ProgramDef* program_;
    RightsProfile rights_;
    std::string serverValues_;
};

}  // namespace tv
