#pragma once
// The application server's settings, read from VeltraneS.ini with the system's INI rules.
// The server stays below the system's own code, so this is its own small reader; it keeps the
// same password rules as the system's reader: the main database password comes from
// TV_MAIN_DB_PASSWORD, else from the owner-only file named by TV_MAIN_DB_PASSWORD_FILE, else
// from the scrambled value in the file, and it never reaches a log or an error text.
//
//   [DBE Setting]    MainDBType=POSTGRESQL  MainServerName=db1:5432  MainDBName=tarvo
//                    MainUserName=tarvo  MainConnectionTimeOut=300  MainCommandTimeOut=3000
//                    DataDir=/var/lib/tarvo            (SQLite)
//                    ClientStatementTimeOut=30  ClientStatementMemoryMB=256  SqliteMemoryLimitMB=2048
//                    AttachmentMaxMB=20
//   [DBPasswordCtrl] ServerPort=211
//   [Network]        ListenAddress=127.0.0.1  IdleTimeOut=28800  MaxFrameBytes=67108864
//                    CallsPerSecond=1000  MaxConnections=256  Threads=8
//                    MaxPendingLogins=128  MaxPendingLoginsPerAddress=32
//                    TlsCertificate=/etc/tarvo/server.crt  TlsKey=/etc/tarvo/server.key
//                    AllowedServers=HubSrv1.Class1;TxnCoordC.Class1;LookupWinS.Class1;HostSvcS.Class1

#include <memory>
#include <string>
#include <vector>

#include "storage/Storage.h"

namespace tv {

class Storage;

enum class DatabaseType { Sqlite, Postgres };

struct DatabaseSettings {
    DatabaseType type = DatabaseType::Sqlite;
    std::string dataDir;            // SQLite: the folder of system.db and the company files
    std::string server;             // PostgreSQL: host, or host:port
    std::string database;
    std::string user;
    std::string password;           // never logged
    std::string connectString;      // a full libpq connection string, when given
    int connectTimeoutSeconds = 300;
    int commandTimeoutSeconds = 3000;
    int codePage = 936;
    // Client statements (conditions, SimpleSQL, look-ups): seconds before one is stopped, and
    // the memory its rows may take (its longest text at most a quarter of it). 0: no limit.
    int clientStatementTimeoutSeconds = 30;
    int clientStatementMemoryMB = 256;
    int sqliteMemoryLimitMB = 2048;  // all of SQLite in the process; 0: no limit
    int attachmentMaxMB = 20;        // the largest file a document may have attached

    ClientStatementLimits ClientLimits() const;

    // The libpq connection string, password included: for the driver only.
    std::string PostgresConnInfo() const;
    // What a log may say about the database.
    std::string Describe() const;
};

struct NetworkSettings {
    std::string listenAddress = "127.0.0.1";  // other machines only when the settings say so
    int port = 211;
    int idleTimeoutSeconds = 8 * 3600;  // a form may stay open all day
    int authTimeoutSeconds = 10;
    std::size_t maxFrameBytes = 64u << 20;
    int callsPerSecond = 1000;          // beyond it calls wait; 0: no limit
    int maxConnections = 256;
    // Connections that have not logged in yet, in all and from one address (IPv6: one /64).
    // A new one beyond either pushes out the oldest that has sent nothing for 2 s, so sockets
    // left open cannot keep a real user from logging in.
    int maxPendingLogins = 128;
    int maxPendingLoginsPerAddress = 32;
    int threads = 8;
    int tokenLifetimeSeconds = 12 * 3600;
    std::string tlsCertificate, tlsKey;  // TLS when both are set
    // Only classes the daemon can create; a session asking for another is refused at login.
    std::vector<std::string> allowedServers = {"HubSrv1.Class1", "TxnCoordC.Class1", "LookupWinS.Class1",
                                               "HostSvcS.Class1", "KLBPagerC.Class1"};
    std::string logFile;                 // empty: standard error
};

struct ServerSettings {
    DatabaseSettings database;
    NetworkSettings network;

    // Reads the file; a missing file gives the defaults. Defaults of the data folder:
    // TV_DATA_DIR, else ~/.local/share/tarvo.
    static ServerSettings Load(const std::string& iniFile);
    // The file the server reads when none is named: TV_SERVER_INI, else
    // <executable folder>/../etc/VeltraneS.ini.
    static std::string DefaultFile();
};

// Opens the storage the settings name (creating an SQLite data folder when missing).
std::unique_ptr<Storage> OpenStorage(const DatabaseSettings& settings);

// The scrambled form of stored passwords (hex pairs, each byte rotated), as the system keeps it.
std::string ScrambleServerPassword(std::string_view password);
std::string UnscrambleServerPassword(std::string_view scrambled);  // "" when unreadable

}  // namespace tv
