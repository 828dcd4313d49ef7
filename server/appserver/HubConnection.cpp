/*
 * Checks a program, user and company against the installation tables and, when all three pass,
 * builds the HubConnection that owns the storage connection, the session and the user's rights.
 * OpenConnection is the entry point: it opens storage, runs the checks, builds the connection with
 * empty rights, then parses the rights from the connection's own server values. ServerValue reads
 * those "name=value" lines. Message fills catalogue texts for the session.
 */
#include "HubConnection.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "config/ServerSettings.h"
#include "services/AuthService.h"
#include "storage/Storage.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace fs = std::filesystem;

std::string ServerToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char out[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 to get a four-digit year
    // and months 01 to 12.
    std::snprintf(out, sizeof out, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return out;
}

std::unique_ptr<Storage> OpenInstallation() {
    const DatabaseSettings db = ServerSettings::Load(ServerSettings::DefaultFile()).database;
    // Only SQLite is checked up front, so that a missing folder or system.db is reported by its
    // path instead of as a storage error.
    if (db.type == DatabaseType::Sqlite) {
        if (db.dataDir.empty()) throw EServerError("No data folder: neither TV_DATA_DIR nor HOME is set");
        if (!fs::exists(fs::path(db.dataDir) / "system.db"))
            throw EServerError("No installation in " + db.dataDir + " (run tarvo-admin init first)");
    }
    try {
        return OpenStorage(db);
    } catch (const EStorageError& e) {
        throw EServerError("Cannot open " + db.Describe() + ": " + e.what());
    }
}

ConnectResult OpenConnection(const StorageFactory& storage, const std::string& program, const std::string& user,
                             const std::string& company, const std::string& database,
                             std::unique_ptr<HubConnection>& connection) {
    // Cleared first so that on every refusal, and on any exception, the caller is left holding no
    // connection.
    connection.reset();
    std::unique_ptr<Storage> db = storage ? storage() : OpenInstallation();
    {
        // The checks read in UTF-8; the block ends the scope before ServerSession::Open runs.
        CodePageScope utf8(*db, kUtf8CodePage);
        SqlRows u = db->Query("SELECT MA005, MA007 FROM KLBMA WHERE MA001 = ?", {user});
        // Only the first row counts: MA007 must be exactly "Y" and MA005 must be present and
        // non-empty, otherwise the user is refused.
        if (u.empty() || u.rows[0][1].IsNull() || u.rows[0][1].AsString() != "Y" || u.rows[0][0].IsNull() ||
            u.rows[0][0].AsString().empty())
            return ConnectResult::UnknownUser;
        SqlRows c = db->Query("SELECT MB003 FROM KLBMB WHERE MB001 = ?", {company});
        // An empty database accepts the company's own; a given one must equal MB003 ignoring case.
        if (c.empty() || (!database.empty() && !SameText(database, c.rows[0][0].AsString())))
            return ConnectResult::UnknownCompany;
        const ProgramDef* def = FindProgram(program);
        // The program must be in the catalogue and also have an ADMMB row.
        if (!def || db->Query("SELECT 1 FROM ADMMB WHERE MB001 = ?", {def->program}).empty())
            return ConnectResult::UnknownProgram;
    }
    // Looked up again; the block above has already returned UnknownProgram when this would be
    // null.
    const ProgramDef& def = *FindProgram(program);
    ServerSession session = ServerSession::Open(*db, user, company);
    std::string values = AuthService::ServerValues(session, def.program);
    // Built with empty rights because the rights come from POWER_DATA and GROUP_LIST, which only
    // ServerValue on the finished connection can read. The program's own values are appended after
    // the authorisation values.
    connection = std::make_unique<HubConnection>(std::move(db), std::move(session), def, RightsProfile(),
                                                 values + ProgramServerValues(def));
    RightsProfile rights = RightsProfile::Parse(connection->ServerValue("POWER_DATA"),
                                                connection->ServerValue("GROUP_LIST"), user);
    // Without a power record the new connection, and with it the storage, is dropped again.
    if (!rights.HasPowerRecord()) {
        connection.reset();
        return ConnectResult::NoRights;
    }
    connection->SetRights(std::move(rights));
    return ConnectResult::Ok;
}

HubConnection::HubConnection(std::unique_ptr<Storage> storage, ServerSession session, const ProgramDef& program,
                             RightsProfile rights, std::string serverValues)
    : storage_(std::move(storage)),
      session_(std::move(session)),
      program_(&program),
      rights_(std::move(rights)),
      serverValues_(std::move(serverValues)) {
    // The session points at the storage the connection now owns, so this must follow the move into
    // storage_.
    session_.storage = storage_.get();
}

// The first line whose name matches, ignoring case, wins, and its value is right-trimmed:
// "BaseLimited=Y " gives "Y". Lines without '=' are skipped, and an unknown name gives an empty
// string.
std::string HubConnection::ServerValue(std::string_view name) const {
    for (const auto& line : SplitString(serverValues_, '\n')) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameText(line.substr(0, eq), name)) return TrimRight(line.substr(eq + 1));
    }
    return {};
}

std::string HubConnection::Message(const std::string& code, const std::vector<std::string>& args) {
    std::string text;
    {
        CodePageScope utf8(*storage_, kUtf8CodePage);
        SqlRows r = storage_->Query("SELECT MG002, MG003 FROM KLBMG WHERE MG001 = ?", {code});
        // Code page 437 takes MG003, every other code page takes MG002.
        if (!r.empty()) text = r.rows[0][session_.codePage == 437 ? 1 : 0].AsString();
        // A missing or empty text becomes "%s", so the first argument is shown on its own.
        if (text.empty()) text = "%s";
        text = FromUtf8(text, session_.codePage);
    }
    std::string out;
    std::size_t next = 0;
    // Each "%s" takes the next argument, and placeholders past the last argument become empty.
    // Surplus arguments and a lone '%' are kept as they are: "Doc %s of %s" with {"A"} gives "Doc
    // A of ".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tv
