/*
 * Reads the server's INI file into DatabaseSettings and NetworkSettings, keeping each struct
 * default where a key is absent and taking a few values from environment variables. The database
 * part is then turned into what the storage layer needs: a libpq connection string, a description
 * for logs, client statement limits and an opened Storage. The reversible hex scrambling of the
 * password kept in the file lives here too, and Load undoes it only when neither password variable
 * yields a password.
 */
#include "ServerSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/IniFile.h"
#include "platform/text/Strings.h"
#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"

namespace tv {

namespace {

// Scrambled in place of an empty password, so the stored value is never empty;
// UnscrambleServerPassword turns this exact text back into "".
constexpr std::string_view kEmptyPasswordMarker = "KL_Say_NoPassWord_ThePassWordIsEmpty";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Rotates a byte within its 8 bits; n is taken modulo 8, so a shift of 8 or 16 leaves the byte as
// it is, and Rotl with the same n undoes Rotr.
unsigned char Rotr(unsigned char b, unsigned n) {
    n %= 8;
    return n ? static_cast<unsigned char>((b >> n) | (b << (8 - n))) : b;
}

unsigned char Rotl(unsigned char b, unsigned n) {
    n %= 8;
    return n ? static_cast<unsigned char>((b << n) | (b >> (8 - n))) : b;
}

// A secret file is used only when it is a regular file that group and others can neither
// read nor write.
bool ReadOwnerOnly(const std::string& file, std::string& out) {
    struct stat st {};
    // stat follows a symbolic link, so the target's mode counts; (mode & 077) rejects any group or
    // other bit, e.g. 0600 passes while 0640 or 0604 fails.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return true;
}

// Quotes a value for a libpq connection string, putting a backslash before quote and backslash,
// e.g. O'Brien becomes 'O\'Brien', so spaces or "=" in a value stay inside it.
std::string ConnValue(std::string_view v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string ExeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

}  // namespace

// Hex-encodes each byte, upper-case, after rotating it right by its 1-based position taken mod 8.
// Example: "A" (0x41) at position 1 rotates to 0xA0 and gives "A0"; an empty password is scrambled
// as kEmptyPasswordMarker instead.
std::string ScrambleServerPassword(std::string_view password) {
    const std::string_view plain = password.empty() ? kEmptyPasswordMarker : password;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const unsigned char b = Rotr(static_cast<unsigned char>(plain[i]), static_cast<unsigned>(i + 1));
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string UnscrambleServerPassword(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (s.size() % 2) return {};
    std::string plain;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) return {};
        // The pair at i is byte i/2, rotated left by i/2+1 to undo the right rotation of that
        // position: "A0" gives 0xA0 rotated left by 1, 0x41 "A". Lower-case digits are read too;
        // an odd length or any non-hex digit gives "".
        plain += static_cast<char>(Rotl(static_cast<unsigned char>(hi * 16 + lo), static_cast<unsigned>(i / 2 + 1)));
    }
    return plain == kEmptyPasswordMarker ? std::string() : plain;
}

// Example: an executable at /opt/tarvo/bin/hubsrvd gives /opt/tarvo/etc/VeltraneS.ini,
// lexically_normal folding "bin/.."; a non-empty TV_SERVER_INI wins over this.
std::string ServerSettings::DefaultFile() {
    if (std::string f = Env("TV_SERVER_INI"); !f.empty()) return f;
    return (std::filesystem::path(ExeDir()) / ".." / "etc" / "VeltraneS.ini").lexically_normal().string();
}

ServerSettings ServerSettings::Load(const std::string& iniFile) {
    ServerSettings s;
    TIniFile ini(iniFile);
    const char* dbe = "DBE Setting";
    DatabaseSettings& d = s.database;
    // The type is trimmed and upper-cased, so " postgres " and "PgSql" both select PostgreSQL; any
    // other text, unknown names included, selects SQLite.
    const std::string type = UpperCase(Trim(ini.ReadString(dbe, "MainDBType", "SQLITE")));
    d.type = type == "POSTGRESQL" || type == "POSTGRES" || type == "PGSQL" ? DatabaseType::Postgres : DatabaseType::Sqlite;
    d.dataDir = ini.ReadString(dbe, "DataDir", "");
    // The data folder falls back from the INI key to TV_DATA_DIR, then to ~/.local/share/tarvo
    // when HOME is set; with none of them it stays empty.
    if (d.dataDir.empty()) d.dataDir = Env("TV_DATA_DIR");
    if (d.dataDir.empty() && !Env("HOME").empty()) d.dataDir = Env("HOME") + "/.local/share/tarvo";
    d.server = ini.ReadString(dbe, "MainServerName", "");
    d.database = ini.ReadString(dbe, "MainDBName", "");
    d.user = ini.ReadString(dbe, "MainUserName", "");
    d.connectString = ini.ReadString(dbe, "MainConnectString", "");
    d.connectTimeoutSeconds = ini.ReadInteger(dbe, "MainConnectionTimeOut", 300);
    d.commandTimeoutSeconds = ini.ReadInteger(dbe, "MainCommandTimeOut", 3000);
    d.codePage = StrToIntDef(ini.ReadString("CodePage", "DBCodePage", "936"), 936);
    // Negative limits become 0, which ClientLimits passes on as 0; the attachment size is also
    // capped at 1024 MB.
    d.clientStatementTimeoutSeconds =
        std::max(0, ini.ReadInteger(dbe, "ClientStatementTimeOut", d.clientStatementTimeoutSeconds));
    d.clientStatementMemoryMB = std::max(0, ini.ReadInteger(dbe, "ClientStatementMemoryMB", d.clientStatementMemoryMB));
    d.sqliteMemoryLimitMB = std::max(0, ini.ReadInteger(dbe, "SqliteMemoryLimitMB", d.sqliteMemoryLimitMB));
    d.attachmentMaxMB = std::clamp(ini.ReadInteger(dbe, "AttachmentMaxMB", d.attachmentMaxMB), 0, 1024);
    // The password comes from TV_MAIN_DB_PASSWORD, then from the file named by
    // TV_MAIN_DB_PASSWORD_FILE when ReadOwnerOnly accepts it, then from the scrambled INI value;
    // an empty variable or a refused file falls through to the next.
    if (std::string p = Env("TV_MAIN_DB_PASSWORD"); !p.empty())
        d.password = p;
    else if (std::string f = Env("TV_MAIN_DB_PASSWORD_FILE"); !f.empty() && ReadOwnerOnly(f, p))
        d.password = p;
    else
        d.password = UnscrambleServerPassword(ini.ReadString(dbe, "XXXXXX", ""));

    NetworkSettings& n = s.network;
    n.port = ini.ReadInteger("DBPasswordCtrl", "ServerPort", 211);
    const char* net = "Network";
    n.listenAddress = Trim(ini.ReadString(net, "ListenAddress", n.listenAddress));
    if (n.listenAddress.empty()) n.listenAddress = NetworkSettings{}.listenAddress;
    n.idleTimeoutSeconds = ini.ReadInteger(net, "IdleTimeOut", n.idleTimeoutSeconds);
    n.authTimeoutSeconds = ini.ReadInteger(net, "AuthTimeOut", n.authTimeoutSeconds);
    n.maxFrameBytes = static_cast<std::size_t>(ini.ReadInteger(net, "MaxFrameBytes", static_cast<int>(n.maxFrameBytes)));
    n.callsPerSecond = ini.ReadInteger(net, "CallsPerSecond", n.callsPerSecond);
    n.maxConnections = ini.ReadInteger(net, "MaxConnections", n.maxConnections);
    n.maxPendingLogins = ini.ReadInteger(net, "MaxPendingLogins", n.maxPendingLogins);
    n.maxPendingLoginsPerAddress = ini.ReadInteger(net, "MaxPendingLoginsPerAddress", n.maxPendingLoginsPerAddress);
    n.threads = ini.ReadInteger(net, "Threads", n.threads);
    n.tokenLifetimeSeconds = ini.ReadInteger(net, "TokenLifetime", n.tokenLifetimeSeconds);
    n.tlsCertificate = ini.ReadString(net, "TlsCertificate", "");
    n.tlsKey = ini.ReadString(net, "TlsKey", "");
    n.logFile = ini.ReadString(net, "LogFile", "");
    // A non-empty AllowedServers replaces the whole built-in list; blank parts are dropped, e.g.
    // "A; ;B" gives {"A","B"}, and a value of only separators leaves the list empty, so every
    // server class is refused at login.
    if (std::string allowed = ini.ReadString(net, "AllowedServers", ""); !allowed.empty()) {
        n.allowedServers.clear();
        for (auto& part : SplitString(allowed, ';'))
            if (!Trim(part).empty()) n.allowedServers.push_back(Trim(part));
    }
    return s;
}

std::string DatabaseSettings::PostgresConnInfo() const {
    std::string c = connectString;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) c += std::string(c.empty() ? "" : " ") + key + "=" + ConnValue(value);
    };
    // A given connectString is kept as it is; only password, statement timeout and application
    // name are appended to it.
    if (connectString.empty()) {
        std::string host = server, port;
        // A colon splits host and port unless the server text holds a "/" (a socket folder):
        // "db1:5432" gives host 'db1' and port '5432'. Empty values add no key.
        if (auto colon = host.rfind(':'); colon != std::string::npos && host.find('/') == std::string::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        add("host", host);
        add("port", port);
        add("dbname", database);
        add("user", user);
        if (connectTimeoutSeconds > 0) add("connect_timeout", std::to_string(connectTimeoutSeconds));
    }
    add("password", password);
    if (commandTimeoutSeconds > 0) add("options", "-c statement_timeout=" + std::to_string(commandTimeoutSeconds * 1000));
    add("application_name", "hubsrvd");
    return c;
}

std::string DatabaseSettings::Describe() const {
    if (type == DatabaseType::Sqlite) return "SQLite in " + dataDir;
    if (!connectString.empty()) return "PostgreSQL (connection string from the settings)";
    return "PostgreSQL database " + database + " on " + (server.empty() ? std::string("the local socket") : server) +
           (user.empty() ? std::string() : " as " + user);
}

ClientStatementLimits DatabaseSettings::ClientLimits() const {
    ClientStatementLimits l;
    // The timeout is capped at a day before turning into milliseconds, so 86400000 is the largest
    // value and fits an int; 0 stays 0.
    l.timeoutMs = static_cast<int>(std::min(clientStatementTimeoutSeconds, 24 * 3600) * 1000);
    // Megabytes become bytes by shifting 20: 256 MB gives 268435456, and a single value may take a
    // quarter, 67108864.
    l.maxResultBytes = static_cast<std::int64_t>(clientStatementMemoryMB) << 20;
    l.maxValueBytes = l.maxResultBytes / 4;
    l.maxAttachmentBytes = static_cast<std::int64_t>(attachmentMaxMB) << 20;
    return l;
}

std::unique_ptr<Storage> OpenStorage(const DatabaseSettings& settings) {
    std::unique_ptr<Storage> db;
    if (settings.type == DatabaseType::Postgres) {
        db = PostgresStorage::Open(settings.PostgresConnInfo());
    } else {
        SqliteStorage::SetProcessMemoryLimit(static_cast<std::int64_t>(settings.sqliteMemoryLimitMB) << 20);
        db = SqliteStorage::Open(settings.dataDir);
    }
    db->SetClientLimits(settings.ClientLimits());
    return db;
}

}  // namespace tv
