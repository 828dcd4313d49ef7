// The application server in-process against the bare database engine on the same data:
//   open: 10,000 documents with 10 lines each through pvdMain, every packet fetched through the
//         automation interface (and, for the client's view, into a client data set), against
//         one raw SELECT of the same headers and one of the same lines;
//   save: a new document of 1,000 lines through the change log, against raw inserts of the
//         same rows in one transaction (one prepared statement run per row).
// SQLite by default, timed in thread CPU time (the database works in this thread); with
// TV_BENCH_BACKEND=postgres (and TV_PG_TEST_DSN) a scratch PostgreSQL database, the reference
// through libpq, timed on the wall clock (the work is shared with the server's processes).
// Prints per case "ratio=<ours/raw>" from the best of N interleaved rounds, and the spread: the
// lowest, median and highest ratio of the rounds, each round's pair timed back to back, so a
// reader can tell a real gain from the machine's noise. TV_BENCH_ONLY=open|save runs one case.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <random>
#include <stdexcept>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Provider.h"
#include "schema/DemoData.h"
#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"

namespace {

namespace fs = std::filesystem;
using tv::Variant;

// Bulk size: 10,000 headers with 10 lines each, 100,000 lines in all. main expects exactly
// kDocuments headers from the provider.
constexpr int kDocuments = 10000;
constexpr int kLinesPerDocument = 10;
// Number of lines in each saved document, for both the change-log save and the raw insert.
constexpr int kSaveLines = 1000;

// The run directory: the SQLite data directory, or with PostgreSQL only the settings file. main
// removes it at the end.
fs::path g_dir;
// Set once in main from TV_BENCH_BACKEND, and read by every dispatch and timing function.
bool g_pg = false;
std::string g_pgName, g_pgDsn;
PGconn* g_raw = nullptr;  // the reference's own connection on PostgreSQL

// Treats SQLITE_DONE and SQLITE_ROW as success too, so one check serves open, exec, prepare and
// step.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The demo installation plus the bulk documents, written with bare SQLite.
void BuildInstallation() {
    std::random_device rd;
    // A random directory name keeps concurrent or leftover runs apart.
    g_dir = fs::temp_directory_path() / ("tv-bench-appserver-" + std::to_string(rd()));
    fs::create_directories(g_dir);
    {
        auto db = tv::SqliteStorage::Open(g_dir);
        tv::LoadDemoData(*db);
        tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
        db->Exec("UPDATE KLBMA SET MA005 = 'bench-login-enabled' WHERE MA001 = 'admin'");
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open((g_dir / "DEMO.db").c_str(), &db), db, "open");
    // All 110,000 inserts run in this one transaction, committed after the loop.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *h = nullptr, *l = nullptr;
    // Prepared once and re-run per row, with only the number bound. TK003 '20230301' marks the
    // bulk documents that kCondition selects.
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK009, TK010, TK011,"
                             " COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?1, '20230301', 'N', '', 0, 0,"
                             " 'N', '设备运行量批量单据', 'E001', '20240301', 'DEMO', 'admin', 'ADMIN', '20240301', 1)",
                             -1, &h, nullptr),
          db, "prepare header");
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                             " TL012, TL013, TL014, TL027, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?1,"
                             " ?2, 'EQ-002', '叉车', '20240201080000000', '20240301080000000', ?3, 3400, ?4, 'KM', 'E001',"
                             " '定期记录', 'N', 'D02', 'DEMO', 'admin', 'ADMIN', '20240301', 1)",
                             -1, &l, nullptr),
          db, "prepare line");
    // Document numbers look like "20240000042" for d = 42 (11 characters plus the terminator in 16
    // bytes); line numbers look like "0007".
    char no[16], line[8];
    for (int d = 1; d <= kDocuments; ++d) {
        std::snprintf(no, sizeof no, "2024%07d", d);
        // SQLITE_TRANSIENT makes SQLite copy the text, because the buffers are rewritten for the
        // next row.
        sqlite3_bind_text(h, 1, no, -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(h), db, "header");
        // Reset lets the statement run again; the next iteration rebinds parameter 1 before
        // stepping.
        sqlite3_reset(h);
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            sqlite3_bind_text(l, 1, no, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 2, line, -1, SQLITE_TRANSIENT);
            // TL008 is d + i/2 and TL010 is 3400 more, e.g. d = 3, i = 2 gives 4 and 3404, the
            // same values BuildPostgres writes.
            sqlite3_bind_double(l, 3, d + i * 0.5);
            sqlite3_bind_double(l, 4, 3400 + d + i * 0.5);
            Check(sqlite3_step(l), db, "line");
            sqlite3_reset(l);
        }
    }
    sqlite3_finalize(h);
    sqlite3_finalize(l);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    // Set after the data is written; Connect later creates the in-process server, which runs under
    // these variables.
    setenv("TV_DATA_DIR", g_dir.c_str(), 1);
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
}

// --- PostgreSQL ---

void PgCheck(PGresult* r, PGconn* c, const char* what) {
    // COPY_IN counts as success because a COPY ... FROM STDIN statement answers with it before any
    // data is sent. On failure the result is cleared before throwing; otherwise the caller keeps
    // it.
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_COPY_IN) {
        const std::string msg = std::string(what) + ": " + PQerrorMessage(c);
        PQclear(r);
        throw std::runtime_error(msg);
    }
}

// For statements whose result is not needed; the SQL text serves as the error label.
void PgExec(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    PgCheck(r, c, sql);
    PQclear(r);
}

// Starts the COPY, sends all rows as one chunk and ends it, then reads the COPY's final status
// with PQgetResult. rows must be COPY text format: tab-separated fields, one newline-terminated
// line per row.
void CopyRows(PGconn* c, const std::string& copy, const std::string& rows) {
    PgExec(c, copy.c_str());
    if (PQputCopyData(c, rows.data(), static_cast<int>(rows.size())) != 1 || PQputCopyEnd(c, nullptr) != 1)
        throw std::runtime_error(PQerrorMessage(c));
    PGresult* r = PQgetResult(c);
    PgCheck(r, c, "copy end");
    PQclear(r);
}

// The same installation and documents in a scratch database; the in-process server reads it
// through a settings file of its own.
void BuildPostgres() {
    const char* base = std::getenv("TV_PG_TEST_DSN");
    // Without the cluster DSN there is no server to create the scratch database on.
    if (!base || !*base) throw std::runtime_error("TV_PG_TEST_DSN is not set");
    std::random_device rd;
    // A random database name; DropPostgres removes the database at the end.
    g_pgName = "tvb_" + std::to_string(rd());
    tv::PostgresStorage::ExecMaintenance(base, "CREATE DATABASE " + g_pgName);
    g_pgDsn = std::string(base) + " dbname=" + g_pgName;
    {
        auto db = tv::PostgresStorage::Open(g_pgDsn);
        tv::LoadDemoData(*db);
        tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
        db->Exec("UPDATE KLBMA SET MA005 = 'bench-login-enabled' WHERE MA001 = 'admin'");
    }
    // Kept open for the whole run: it loads the bulk rows, runs the reference queries and inserts,
    // and finds the backends.
    g_raw = PQconnectdb(g_pgDsn.c_str());
    if (PQstatus(g_raw) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(g_raw));
    // Sets UTF8 client encoding because the COPY text holds non-ASCII literals.
    PQsetClientEncoding(g_raw, "UTF8");
    std::string headers, lines;
    char no[16], line[8], buf[256];
    for (int d = 1; d <= kDocuments; ++d) {
        std::snprintf(no, sizeof no, "2024%07d", d);
        headers += std::string("R501\t") + no +
                   "\t20230301\tN\t\t0\t0\tN\t设备运行量批量单据\tE001\t20240301\tDEMO\tadmin\tADMIN\t20240301\t1\n";
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            // %.17g writes each double with enough digits to read back the same value, so the rows
            // match the SQLite build; d = 1, i = 1 gives 1.5 and 3401.5.
            std::snprintf(buf, sizeof buf,
                          "R501\t%s\t%s\tEQ-002\t叉车\t20240201080000000\t20240301080000000\t%.17g\t3400\t%.17g\tKM\tE001\t"
                          "定期记录\tN\tD02\tDEMO\tadmin\tADMIN\t20240301\t1\n",
                          no, line, d + i * 0.5, 3400 + d + i * 0.5);
            lines += buf;
        }
    }
    // Uses lowercase, schema-qualified names; each column list follows the field order of its text
    // rows.
    CopyRows(g_raw, "COPY demo.eqttk (tk001, tk002, tk003, tk004, tk005, tk006, tk007, tk008, tk009, tk010, tk011, company,"
                    " creator, usr_group, create_date, flag) FROM STDIN", headers);
    CopyRows(g_raw, "COPY demo.eqttl (tl001, tl002, tl003, tl004, tl005, tl006, tl007, tl008, tl009, tl010, tl011, tl012,"
                    " tl013, tl014, tl027, company, creator, usr_group, create_date, flag) FROM STDIN", lines);
    // Statistics, as autovacuum would have them after such a load.
    PgExec(g_raw, "ANALYZE");
    // A separate directory just for the server settings file, which TV_SERVER_INI below names.
    g_dir = fs::temp_directory_path() / ("tv-bench-appserver-pg-" + std::to_string(rd()));
    fs::create_directories(g_dir);
    std::ofstream(g_dir / "VeltraneS.ini") << "[DBE Setting]\nMainDBType=POSTGRESQL\nMainConnectString=" << g_pgDsn << "\n";
    setenv("TV_SERVER_INI", (g_dir / "VeltraneS.ini").c_str(), 1);
    setenv("TV_DATA_DIR", g_dir.c_str(), 1);
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
}

// The reference on PostgreSQL: the same two SELECTs, every value read (numbers as numbers).
long PgRawSelect() {
    long values = 0;
    std::string sink;
    // Both queries use the provider's condition: the headers in key order, then the lines joined
    // to those headers.
    for (const char* sql : {"SELECT * FROM demo.EQTTK WHERE TK003 = '20230301' ORDER BY TK001, TK002",
                            "SELECT EQTTL.* FROM demo.EQTTL JOIN demo.EQTTK ON TK001 = TL001 AND TK002 = TL002"
                            " WHERE TK003 = '20230301' ORDER BY TL001, TL002, TL003"}) {
        PGresult* r = PQexec(g_raw, sql);
        PgCheck(r, g_raw, "select");
        const int rows = PQntuples(r), cols = PQnfields(r);
        // Columns whose type OID is in the listed set are parsed with strtod; all others are
        // copied into sink. Every value thus costs a conversion or a copy.
        std::vector<bool> number(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            const Oid t = PQftype(r, c);
            number[static_cast<std::size_t>(c)] = t == 700 || t == 701 || t == 1700 || t == 20 || t == 21 || t == 23;
        }
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c) {
                // Null values are counted but not read.
                if (!PQgetisnull(r, i, c)) {
                    if (number[static_cast<std::size_t>(c)])
                        benchmark::DoNotOptimize(std::strtod(PQgetvalue(r, i, c), nullptr));
                    else
                        sink.assign(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c)));
                }
                ++values;
            }
        PQclear(r);
    }
    // Returns the number of values seen over both results, rows times columns of each.
    return values;
}

// A shared counter for new document numbers. The raw inserts ("R<n>") and NewDocument ("B<n>")
// both take the next value, so no save reuses a number.
int g_saved = 0;

// Runs one transaction: the header with a parameter, then an unnamed prepared statement run 1,000
// times with text parameters.
void PgRawInsert() {
    const std::string no = "R" + std::to_string(++g_saved);
    PgExec(g_raw, "BEGIN");
    const char* h[] = {no.c_str()};
    PGresult* r = PQexecParams(g_raw, "INSERT INTO demo.EQTTK (TK001, TK002, TK003, TK004, FLAG) VALUES ('R502', $1,"
                                      " '20240301', 'N', 1)", 1, nullptr, h, nullptr, nullptr, 0);
    PgCheck(r, g_raw, "header");
    PQclear(r);
    // The empty name is the unnamed statement, which the next call replaces.
    r = PQprepare(g_raw, "", "INSERT INTO demo.EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010,"
                             " TL011, TL012, TL014, FLAG) VALUES ('R502', $1, $2, 'EQ-002', 'fork lift', '20240201080000000',"
                             " '20240301080000000', $3, 3400, $4, 'KM', 'E001', 'N', 1)", 4, nullptr);
    PgCheck(r, g_raw, "prepare");
    PQclear(r);
    char line[8], used[32], end[32];
    for (int i = 1; i <= kSaveLines; ++i) {
        std::snprintf(line, sizeof line, "%04d", i);
        // Numbers are sent as text with %.17g; i = 3 gives "1.5" and "3401.5".
        std::snprintf(used, sizeof used, "%.17g", i * 0.5);
        std::snprintf(end, sizeof end, "%.17g", 3400 + i * 0.5);
        const char* v[] = {no.c_str(), line, used, end};
        r = PQexecPrepared(g_raw, "", 4, v, nullptr, nullptr, 0);
        PgCheck(r, g_raw, "line");
        PQclear(r);
    }
    PgExec(g_raw, "COMMIT");
}

// The backends whose CPU time counts: the reference's and the in-process server's.
std::vector<int> g_backends;

// Must run after Connect, when the in-process server's connection exists. The list starts with the
// reference's own backend, then adds every backend named hubsrvd in this database.
void FindBackends() {
    g_backends = {PQbackendPID(g_raw)};
    // The server names its connections; this scratch database has no others of that name.
    PGresult* r = PQexec(g_raw, "SELECT pid FROM pg_stat_activity WHERE application_name = 'hubsrvd'"
                                " AND datname = current_database()");
    PgCheck(r, g_raw, "backends");
    for (int i = 0; i < PQntuples(r); ++i) g_backends.push_back(std::atoi(PQgetvalue(r, i, 0)));
    PQclear(r);
    // Fewer than two pids means only the reference was found, and the CPU figures would miss the
    // server.
    if (g_backends.size() < 2) throw std::runtime_error("the server's backend was not found");
}

// CPU seconds the backends have used (whole clock ticks, so 10 ms steps).
double BackendSeconds() {
    // Clock ticks per second, read once.
    static const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0;
    for (int pid : g_backends) {
        // Reads the local /proc, so the figures cover the backends only when the database server
        // runs on this machine.
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command name in parentheses may contain spaces, so parsing starts two characters
        // after the last ')', at field 3. Fields 14 and 15 are user and system time in ticks.
        const std::size_t close = stat.rfind(')');
        // A process that has exited, or whose file cannot be read, is skipped.
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        unsigned long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) user = std::stoull(f);
            if (i == 15) system = std::stoull(f);
        }
        total += static_cast<double>(user + system) / tick;
    }
    return total;
}

// Closes the raw connection first, then drops the database and its two roles. Failures are
// printed, not thrown, since this runs last.
void DropPostgres() {
    if (g_raw) PQfinish(g_raw);
    g_raw = nullptr;
    const char* base = std::getenv("TV_PG_TEST_DSN");
    try {
        tv::PostgresStorage::ExecMaintenance(base, "DROP DATABASE IF EXISTS " + g_pgName + " WITH (FORCE)");
        tv::PostgresStorage::ExecMaintenance(base, "DROP ROLE IF EXISTS " + g_pgName + "_writer, " + g_pgName + "_reader");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot drop %s: %s\n", g_pgName.c_str(), e.what());
    }
}

// Creates a fresh HubSrv1.Class1 object per call, and treats any non-zero Connect result as a
// refusal. Each benchmark and main hold a server of their own.
Variant Connect() {
    Variant server(tv::CreateOleObject("HubSrv1.Class1"));
    if (server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("admin"), Variant("DEMO"), Variant("DEMO"),
                                                  Variant(true), Variant(false)})})
            .AsInteger() != 0)
        throw std::runtime_error("Connect refused");
    return server;
}

// The bulk documents carry a date of their own, so the demo documents stay out of the counts.
const std::string kCondition = "EQTTK.TK003 = '20230301'";

// Ours: the form's open and every further packet, into a client data set with nested lines.
long OpenThroughProvider(const Variant& server) {
    // Built and released on every call, so each call opens from nothing.
    tv::TClientDataSet main("cdsMain");
    main.SetRemoteServer(server.AsDispatch());
    main.ProviderName = "pvdMain";
    // 40 records per packet, so 10,000 headers arrive in 250 packets.
    main.PacketRecords = 40;
    main.DataRequest(Variant::ArrayOf({Variant(kCondition), Variant("")}));
    main.Open();
    // FetchAll pulls the remaining packets; RecordCount then counts headers only, which main
    // compares with kDocuments.
    main.FetchAll();
    return main.RecordCount();
}

// Ours without a client data set: the packets as the automation interface hands them out.
long FetchPackets(const Variant& server) {
    // Makes the same requests without a client data set: AS_DataRequest with the condition, then
    // AS_GetRecords until a short packet.
    tv::DispatchPtr d = server.AsDispatch();
    std::vector<Variant> request{Variant("pvdMain"), Variant::ArrayOf({Variant(kCondition), Variant("")})};
    d->Invoke("AS_DataRequest", tv::InvokeKind::Method, request);
    long records = 0;
    // Sends grReset on the first call only and 0 on later ones.
    for (int options = tv::grReset;; options = 0) {
        std::vector<Variant> args{Variant("pvdMain"), Variant(40), Variant(0), Variant(options), Variant(""), Variant(),
                                  Variant()};
        const Variant packet = d->Invoke("AS_GetRecords", tv::InvokeKind::Method, args);
        // Invoke writes the packet's record count back into the third argument.
        const int got = args[2].AsInteger();
        records += got;
        benchmark::DoNotOptimize(packet);
        // A packet under 40 ends the loop. Since 10,000 is a multiple of 40, the 251st call
        // returns 0 records and stops it.
        if (got < 40) break;
    }
    return records;
}

// The reference: the same headers and lines with bare SQLite, every value read.
long SqliteRawSelect() {
    sqlite3* db = nullptr;
    // Opened and closed on every call, inside the timed region.
    Check(sqlite3_open_v2((g_dir / "DEMO.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    long values = 0;
    std::string sink;
    for (const char* sql : {"SELECT * FROM EQTTK WHERE TK003 = '20230301' ORDER BY TK001, TK002",
                            "SELECT EQTTL.* FROM EQTTL JOIN EQTTK ON TK001 = TL001 AND TK002 = TL002"
                            " WHERE TK003 = '20230301' ORDER BY TL001, TL002, TL003"}) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                // Text is copied into sink, NULL is skipped, and any other storage class is read
                // as a double.
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_TEXT:
                        sink.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                        break;
                    case SQLITE_NULL: break;
                    default: benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                }
                ++values;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return values;
}

// A new document of kSaveLines lines as the form builds it; only applying is timed.
struct NewDocument {
    // Named as the form's data sets; body is bound below to main's nested field qryBody.
    tv::TClientDataSet main{"cdsMain"};
    tv::TClientDataSet body{"cdsBody1"};
    explicit NewDocument(const Variant& server) {
        main.SetRemoteServer(server.AsDispatch());
        main.ProviderName = "pvdMain";
        // The condition "1=2" matches no row, so Open brings the structure without records.
        main.DataRequest(Variant::ArrayOf({Variant("1=2"), Variant("")}));
        main.Open();
        body.SetDataSetField(static_cast<tv::TDataSetField*>(&main.FieldByName("qryBody")));
        main.Append();
        main.FieldByName("TK001").SetAsString("R502");
        // Takes the next value of the shared counter, so this number differs from every raw
        // insert's.
        main.FieldByName("TK002").SetAsString("B" + std::to_string(++g_saved));
        main.FieldByName("TK003").SetAsString("20240301");
        main.FieldByName("TK004").SetAsString("N");
        main.FieldByName("FLAG").SetAsFloat(1);
        char line[8];
        for (int i = 1; i <= kSaveLines; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            body.Append();
            body.FieldByName("TL001").SetAsString("~~~~");
            body.FieldByName("TL002").SetAsString("~~~~~~~~~~~");
            body.FieldByName("TL003").SetAsString(line);
            body.FieldByName("TL004").SetAsString("EQ-002");
            body.FieldByName("TL005").SetAsString("fork lift");
            body.FieldByName("TL006").SetAsString("20240201080000000");
            body.FieldByName("TL007").SetAsString("20240301080000000");
            body.FieldByName("TL008").SetAsFloat(i * 0.5);
            body.FieldByName("TL009").SetAsFloat(3400);
            body.FieldByName("TL010").SetAsFloat(3400 + i * 0.5);
            body.FieldByName("TL011").SetAsString("KM");
            body.FieldByName("TL012").SetAsString("E001");
            body.FieldByName("TL014").SetAsString("N");
            body.FieldByName("FLAG").SetAsFloat(1);
            body.Post();
        }
        // The header is posted after all 1,000 lines. Nothing reaches the database until Save.
        main.Post();
    }
    // ApplyUpdates(0) tolerates no error; any non-zero result throws.
    void Save() {
        if (main.ApplyUpdates(0) != 0) throw std::runtime_error("the document was refused");
    }
};

void SqliteRawInsert() {
    sqlite3* db = nullptr;
    Check(sqlite3_open((g_dir / "DEMO.db").c_str(), &db), db, "open");
    // Waits up to 5 s for a lock held by another connection, such as the in-process server's,
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    const std::string no = "R" + std::to_string(++g_saved);
    // IMMEDIATE takes the write lock at the start of the transaction.
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *h = nullptr, *l = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO EQTTK (TK001, TK002, TK003, TK004, FLAG) VALUES ('R502', ?1, '20240301', 'N', 1)",
                             -1, &h, nullptr),
          db, "prepare");
    sqlite3_bind_text(h, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(h), db, "header");
    // The header statement runs once and is finalised straight away; the line statement is reused
    // for every line.
    sqlite3_finalize(h);
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                             " TL012, TL014, FLAG) VALUES ('R502', ?1, ?2, 'EQ-002', 'fork lift', '20240201080000000',"
                             " '20240301080000000', ?3, 3400, ?4, 'KM', 'E001', 'N', 1)",
                             -1, &l, nullptr),
          db, "prepare");
    char line[8];
    for (int i = 1; i <= kSaveLines; ++i) {
        std::snprintf(line, sizeof line, "%04d", i);
        sqlite3_bind_text(l, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(l, 2, line, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(l, 3, i * 0.5);
        sqlite3_bind_double(l, 4, 3400 + i * 0.5);
        Check(sqlite3_step(l), db, "line");
        sqlite3_reset(l);
    }
    sqlite3_finalize(l);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Dispatches on the backend chosen in main.
long RawSelect() { return g_pg ? PgRawSelect() : SqliteRawSelect(); }
void RawInsert() { g_pg ? PgRawInsert() : SqliteRawInsert(); }

// Connect stays outside the timed loop. Each case runs a fixed number of iterations, reported in
// milliseconds.
void BM_OpenThroughProvider(benchmark::State& state) {
    Variant server = Connect();
    for (auto _ : state) benchmark::DoNotOptimize(OpenThroughProvider(server));
}
BENCHMARK(BM_OpenThroughProvider)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchPackets(benchmark::State& state) {
    Variant server = Connect();
    for (auto _ : state) benchmark::DoNotOptimize(FetchPackets(server));
}
BENCHMARK(BM_FetchPackets)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawSelect(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RawSelect());
}
BENCHMARK(BM_RawSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pause and ResumeTiming exclude building the document, so only the save counts.
void BM_SaveThroughChangeLog(benchmark::State& state) {
    Variant server = Connect();
    for (auto _ : state) {
        state.PauseTiming();
        NewDocument doc(server);
        state.ResumeTiming();
        doc.Save();
    }
}
BENCHMARK(BM_SaveThroughChangeLog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawInsert(benchmark::State& state) {
    // Each iteration inserts a new document number, so the tables grow by one document per
    // iteration.
    for (auto _ : state) RawInsert();
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(5);

// SQLite: this thread's CPU time. PostgreSQL: the wall clock, and on the side the CPU time of
// this thread plus the backends' (the work is split between the processes, and on a busy
// machine the wall clock also counts the waits for a core at every round trip).
double g_cpu = 0;

// Runs f once and returns thread CPU seconds on SQLite or wall seconds on PostgreSQL. The CPU
// figure goes to g_cpu, which the caller must read before the next call; on SQLite it equals the
// returned value.
double Seconds(const std::function<void()>& f) {
    auto now = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double cpu0 = now(CLOCK_THREAD_CPUTIME_ID), wall0 = now(CLOCK_MONOTONIC);
    // Backends are sampled on both sides of f, and their CPU is added to this thread's.
    const double backend0 = g_pg ? BackendSeconds() : 0;
    f();
    const double cpu1 = now(CLOCK_THREAD_CPUTIME_ID), wall1 = now(CLOCK_MONOTONIC);
    g_cpu = cpu1 - cpu0 + (g_pg ? BackendSeconds() - backend0 : 0);
    return g_pg ? wall1 - wall0 : cpu1 - cpu0;
}

// Timings of one case over interleaved rounds: ours and the reference, back to back per round.
struct Rounds {
    // Parallel lists with one entry per round; index i of ours belongs with index i of raw.
    std::vector<double> ours, raw, oursCpu, rawCpu;
    void Add(double o, double oCpu, double r, double rCpu) {
        ours.push_back(o);
        raw.push_back(r);
        oursCpu.push_back(oCpu);
        rawCpu.push_back(rCpu);
    }
    // Smallest value; every caller has at least 9 rounds.
    static double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    // Sorts the per-round ratios and takes index size/2 as the median: the 5th of 9 rounds or the
    // 19th of 36. The headline ratio divides the two bests, which may come from different rounds,
    // and target is only printed.
    static void Line(const char* what, const std::vector<double>& ours, const std::vector<double>& raw, double target) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / raw[i]);
        std::sort(ratios.begin(), ratios.end());
        std::printf("%s: ours=%.1f ms raw=%.1f ms ratio=%.2f (target <= %.1f); %zu rounds, ratio per round %.2f / %.2f / "
                    "%.2f (lowest / median / highest)\n",
                    what, Best(ours) * 1e3, Best(raw) * 1e3, Best(ours) / Best(raw), target, ratios.size(), ratios.front(),
                    ratios[ratios.size() / 2], ratios.back());
    }
    // Prints the CPU line only on PostgreSQL, where the main line is wall time.
    void Print(const char* what, double target) const {
        Line(what, ours, raw, target);
        if (g_pg) Line("    CPU time of this thread and the backends", oursCpu, rawCpu, target);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Benchmark flags are consumed first; any flag left over is reported and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* backend = std::getenv("TV_BENCH_BACKEND");
    g_pg = backend && std::string(backend) == "postgres";
    if (g_pg) BuildPostgres();
    else BuildInstallation();
    std::printf("%s\n", g_pg ? "postgres (wall clock)" : "sqlite (thread CPU time)");
    // Every registered benchmark case runs before the interleaved comparisons below.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // TV_BENCH_ONLY=open or =save runs one comparison (for profiling).
    const char* only = std::getenv("TV_BENCH_ONLY");
    // With TV_BENCH_ONLY unset, both cases run; any value other than open or save runs neither.
    const bool doOpen = !only || std::string(only) == "open", doSave = !only || std::string(only) == "save";
    // One server for all comparisons, connected before FindBackends so the server's backend exists
    // to be found.
    Variant server = Connect();
    if (g_pg) FindBackends();
    int failed = 0;
    // With open skipped, n is set to kDocuments so the check passes. Otherwise the provider must
    // deliver exactly 10,000 headers.
    if (const long n = doOpen ? OpenThroughProvider(server) : kDocuments; n != kDocuments) {
        std::fprintf(stderr, "the provider delivered %ld of %d documents\n", n, kDocuments);
        failed = 1;
    }
    constexpr int kRounds = 9;
    if (!failed && doOpen) {
        // An untimed check that the packet loop sees every record before any round is timed.
        if (FetchPackets(server) != kDocuments) {
            std::fprintf(stderr, "the packets did not hold every document\n");
            failed = 1;
        } else {
            Rounds packets, client;
            // Each round times the packets, then the client data set, then the raw reads. The same
            // raw time is the reference for both.
            for (int i = 0; i < kRounds; ++i) {
                const double p = Seconds([&] { benchmark::DoNotOptimize(FetchPackets(server)); }), pCpu = g_cpu;
                const double c = Seconds([&] { benchmark::DoNotOptimize(OpenThroughProvider(server)); }), cCpu = g_cpu;
                const double r = Seconds([] { benchmark::DoNotOptimize(RawSelect()); }), rCpu = g_cpu;
                packets.Add(p, pCpu, r, rCpu);
                client.Add(c, cCpu, r, rCpu);
            }
            char what[96];
            std::snprintf(what, sizeof what, "open %d documents x %d lines, all packets", kDocuments, kLinesPerDocument);
            packets.Print(what, 1.5);
            client.Print("  the same loaded into a client data set", 1.5);
        }
    }
    if (!failed && doSave) {
        Rounds save;
        // 36 rounds. The document is built outside the timed call, and the g_cpu read after
        // Seconds(RawInsert) is the raw CPU.
        for (int i = 0; i < kRounds * 4; ++i) {
            NewDocument doc(server);
            const double o = Seconds([&] { doc.Save(); }), oCpu = g_cpu;
            const double r = Seconds(RawInsert);
            save.Add(o, oCpu, r, g_cpu);
        }
        char what[64];
        std::snprintf(what, sizeof what, "save 1 document x %d lines", kSaveLines);
        save.Print(what, 2);
    }
    // Releases the server before its data is removed.
    server = Variant();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    if (g_pg) DropPostgres();
    // Returns 0 on success and 1 if a count check failed.
    return failed;
}
