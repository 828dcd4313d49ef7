// Five typical queries of the running-volume documents over 100,000 documents with 10 lines
// each: the condition text built as the query form builds it (QBECondition), sent to pvdMain
// and every packet fetched through the automation interface, against the same selection in
// hand-written SQL on the same database file (headers with their names, then their lines).
// Both read at most 500 documents (the query form's default row limit) in key order.
// With TV_BENCH_BACKEND=postgres (and TV_PG_TEST_DSN) the same runs on a scratch PostgreSQL
// database, the reference through libpq.
// Prints "ratio=<ours/hand-written>" per query from interleaved best-of-N timings (thread CPU
// time on SQLite, wall time on PostgreSQL; the machine is shared), then the lowest, highest and
// median of the rounds' own ratios.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <time.h>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/data/Provider.h"
#include "platform/text/CodePage.h"
#include "query/QBECondition.h"
#include "schema/DemoData.h"
#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"

namespace {

namespace fs = std::filesystem;
using tv::Variant;

// Documents in the bulk load; together with kLinesPerDocument this puts 1,000,000 rows in the line
// table and 100,000 in the header table.
constexpr int kDocuments = 100000;
constexpr int kLinesPerDocument = 10;
// The row limit given to the server through SetTopRow and used as LIMIT in every hand-written
// statement, so both sides stop at the same 500 documents in key order.
constexpr int kTopRow = 500;
// Records asked for in each AS_GetRecords call, read once at start-up; TV_BENCH_PACKET replaces
// the default of 100.
const int kPacket = std::getenv("TV_BENCH_PACKET") ? std::atoi(std::getenv("TV_BENCH_PACKET")) : 100;

// Scratch directory: the whole SQLite installation, or only the server ini on PostgreSQL; main
// removes it at the end unless TV_BENCH_KEEP is set.
fs::path g_dir;

// Any result other than OK, DONE or ROW throws with SQLite's message, so one check serves open,
// exec, prepare and step alike.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Spreads document numbers over 2023: month d % 12 + 1, day d / 12 % 28 + 1. For d = 30 that is
// month 7 and day 3, "20230703". Days stay within 1..28, so every date exists.
std::string DocDate(int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "2023%02d%02d", d % 12 + 1, d / 12 % 28 + 1);
    return buf;
}

// The demo installation (with the server's indexes) plus the bulk documents in one transaction.
void BuildInstallation() {
    std::random_device rd;
    // A random suffix keeps runs that share the temporary directory apart.
    g_dir = fs::temp_directory_path() / ("tv-bench-query-" + std::to_string(rd()));
    fs::create_directories(g_dir);
    {
        // Demo data goes in through the storage layer, and that handle closes at the end of the
        // block before raw sqlite3 opens DEMO.db in the same directory.
        auto db = tv::SqliteStorage::Open(g_dir);
        tv::LoadDemoData(*db);
        tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
        db->Exec("UPDATE KLBMA SET MA005 = 'bench-login-enabled' WHERE MA001 = 'admin'");
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open((g_dir / "DEMO.db").c_str(), &db), db, "open");
    // WAL journal and a single transaction around all 1,100,000 inserts, committed once at the
    // end.
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *h = nullptr, *l = nullptr;
    // ?3, the date, fills TK003, TK011 and CREATE_DATE. ?5, the remark, goes to TK009, which the
    // "free LIKE" case searches. TK010 is 'E001', the value joined to CMSMV in the reference
    // statements.
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK009, TK010, TK011,"
                             " COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES (?1, ?2, ?3, ?4, '', 0, 0,"
                             " 'N', ?5, 'E001', ?3, 'DEMO', 'admin', 'ADMIN', ?3, 1)",
                             -1, &h, nullptr),
          db, "prepare header");
    // ?5 is the volume in TL008, which "body condition" filters on. ?6 is TL010, 3400 above it, to
    // match TL009 = 3400. ?7 repeats the header's status in TL014. TL012 'E001' is what the body
    // join to CMSMV uses.
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                             " TL012, TL013, TL014, TL027, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES (?1, ?2,"
                             " ?3, ?4, '叉车', '20230201080000000', '20230301080000000', ?5, 3400, ?6, 'KM', 'E001',"
                             " '定期记录', ?7, 'D02', 'DEMO', 'admin', 'ADMIN', '20230301', 1)",
                             -1, &l, nullptr),
          db, "prepare line");
    // Type alternates with d % 2 and status cycles N, Y, V with d % 3. "Type and status" (R502, Y)
    // therefore matches d with d % 2 = 1 and d % 3 = 1, that is d = 1, 7, 13 and so on.
    const char* types[] = {"R501", "R502"};
    const char* status[] = {"N", "Y", "V"};
    // Buffers are reused in every iteration, so they are bound with SQLITE_TRANSIENT and SQLite
    // copies them. The constant arrays stay valid, so SQLITE_STATIC is enough for them.
    char no[16], line[8], eq[16], remark[48];
    for (int d = 1; d <= kDocuments; ++d) {
        // Seven-digit zero-padded numbers, e.g. d = 42 gives "20230000042". They sort in d order,
        // and that is the key order both sides read in.
        std::snprintf(no, sizeof no, "2023%07d", d);
        // Six digits of d within 1..100000: the only value whose digits contain "12345" is 012345.
        // The "free LIKE" case therefore selects exactly one document.
        std::snprintf(remark, sizeof remark, "批量单据 %06d", d);
        const std::string date = DocDate(d);
        sqlite3_bind_text(h, 1, types[d % 2], -1, SQLITE_STATIC);
        sqlite3_bind_text(h, 2, no, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, 3, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, 4, status[d % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(h, 5, remark, -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(h), db, "header");
        // Reset lets the prepared insert run again. Every parameter is bound afresh in the next
        // iteration, so no stale value carries over.
        sqlite3_reset(h);
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            // Equipment codes cycle over 2000 values. For d = 1 and i = 1 the code is 7 + 131 =
            // 138, giving "EQ-0138". "Equipment" selects the documents with any line whose 7d +
            // 131i ≡ 123 (mod 2000).
            std::snprintf(eq, sizeof eq, "EQ-%04d", (d * 7 + i * 131) % 2000);
            sqlite3_bind_text(l, 1, types[d % 2], -1, SQLITE_STATIC);
            sqlite3_bind_text(l, 2, no, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 3, line, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 4, eq, -1, SQLITE_TRANSIENT);
            // Volume (d*13 + i*17) % 10000 lies in 0..9999, so "body condition" (> 9995) keeps
            // lines with 9996..9999. For d = 1 and i = 1 the volume is 30.
            sqlite3_bind_double(l, 5, (d * 13 + i * 17) % 10000);
            sqlite3_bind_double(l, 6, 3400 + (d * 13 + i * 17) % 10000);
            sqlite3_bind_text(l, 7, status[d % 3], -1, SQLITE_STATIC);
            Check(sqlite3_step(l), db, "line");
            sqlite3_reset(l);
        }
    }
    // Both statements are finalized before sqlite3_close; a connection with unfinalized statements
    // does not close.
    sqlite3_finalize(h);
    sqlite3_finalize(l);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    // These settings tell the later automation server where the data is; TV_AUTOMATION_INI is a
    // macro path given at build time.
    setenv("TV_DATA_DIR", g_dir.c_str(), 1);
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
}

// Logs in as admin to DEMO through the automation object. A nonzero answer to Connect counts as a
// refusal and throws. SetTopRow then caps each selection at kTopRow records.
Variant Connect() {
    Variant server(tv::CreateOleObject("HubSrv1.Class1"));
    if (server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("admin"), Variant("DEMO"), Variant("DEMO"),
                                                  Variant(true), Variant(false)})})
            .AsInteger() != 0)
        throw std::runtime_error("Connect refused");
    server.Call("SetTopRow", {Variant(kTopRow)});
    return server;
}

// Turns a UTF-8 literal into GB text, the code page in which the form's captions and pick items
// are compared.
std::string Gb(const char* utf8) { return tv::FromUtf8(utf8, tv::CP_GB); }

// One case: the condition ours sends, and the WHERE the references use. Main requires both to
// select the same number of documents before timing them.
struct Query {
    const char* name;
    std::string condition;  // as the query form hands it over (GB)
    std::string where;      // the hand-written selection
};

// The conditions the form builds for five typical selections.
std::vector<Query> Queries() {
    using namespace tv;
    // The hand-written WHERE texts pair ops[0] with =, ops[1] with >= and ops[2] with <=.
    const auto& ops = DefaultQBEOperators();
    auto field = [](const std::string& caption, const char* expr) {
        TQBEField f;
        f.Caption = caption;
        f.Expression = expr;
        return f;
    };
    TQBEField date = field(Gb("单据日期"), "EQTTK.TK003");
    date.IsDate = true;
    TQBEField type = field(Gb("单别"), "EQTTK.TK001");
    TQBEField status = field(Gb("审核码"), "EQTTK.TK004");
    status.PickItems = {{"Y:" + Gb("已审核"), "Y"}, {"N:" + Gb("未审核"), "N"}};
    // Maps a grid row's caption to one of the three fields; an unknown caption yields nullptr.
    auto find = [&](const std::string& c) -> const TQBEField* {
        for (const TQBEField* f : {&date, &type, &status})
            if (f->Caption == c) return f;
        return nullptr;
    };
    // Ties header EQTTK, keyed by TK001,TK002, to lines EQTTL ordered by TL001,TL002,TL003, with
    // the CMSMV join that bodySelect's TL012C column needs.
    const TBodyFilter body{"EQTTK", "TK001,TK002", "EQTTL", " LEFT JOIN $$CMSMV CMSMV ON CMSMV.MV001 = EQTTL.TL012",
                           "TL001,TL002,TL003"};
    const std::string bodySelect = "EQTTL.*, CMSMV.MV002 TL012C";
    // Judged by their hand-written pairs, the equipment condition compares for equality, the
    // volume condition for greater than, and the remark condition as LIKE '%value%'.
    TFreeCondition equipment{"TL004", "TL004", "EQTTL", bodySelect, ftString, 0, "EQ-0123", false};
    TFreeCondition volume{"TL008", "TL008", "EQTTL", bodySelect, ftFloat, 3, "9995", false};
    TFreeCondition remark{"TK009", "TK009", "EQTTK", "EQTTK.*", ftString, 8, "12345", false};
    // Order matters: BM_QueryForm's arguments 0..4 and TV_BENCH_ONLY both pick cases by their
    // index in this list.
    return {
        {"date range",
         GridCondition({{date.Caption, ops[1].Caption, "2023/03/01", "AND"}, {date.Caption, ops[2].Caption, "2023/03/05", "AND"}},
                       find, ops, {}),
         "EQTTK.TK003 >= '20230301' AND EQTTK.TK003 <= '20230305'"},
        {"equipment", CombinedCondition("", FreeCondition(equipment, {}), body),
         "(TK001, TK002) IN (SELECT TL001, TL002 FROM EQTTL WHERE TL004 = 'EQ-0123')"},
        {"type and status",
         GridCondition({{type.Caption, ops[0].Caption, "R502", "AND"}, {status.Caption, ops[0].Caption, "Y:" + Gb("已审核"), "AND"}},
                       find, ops, {}),
         "EQTTK.TK001 = 'R502' AND EQTTK.TK004 = 'Y'"},
        {"body condition", CombinedCondition("", FreeCondition(volume, {}), body),
         "(TK001, TK002) IN (SELECT TL001, TL002 FROM EQTTL WHERE TL008 > 9995)"},
        {"free LIKE", FreeCondition(remark, {}), "EQTTK.TK009 LIKE '%12345%'"},
    };
}

// Ours: the condition through pvdMain, every packet through the automation interface.
long FetchPackets(const Variant& server, const std::string& condition) {
    // AS_DataRequest hands pvdMain the condition and the key fields. AS_GetRecords is then called
    // until a packet comes back short.
    tv::DispatchPtr d = server.AsDispatch();
    std::vector<Variant> request{Variant("pvdMain"), Variant::ArrayOf({Variant(condition), Variant("TK001,TK002")})};
    d->Invoke("AS_DataRequest", tv::InvokeKind::Method, request);
    long records = 0;
    // Only the first call passes grReset; every later call passes 0.
    for (int options = tv::grReset;; options = 0) {
        std::vector<Variant> args{Variant("pvdMain"), Variant(kPacket), Variant(0), Variant(options), Variant(""), Variant(),
                                  Variant()};
        const Variant packet = d->Invoke("AS_GetRecords", tv::InvokeKind::Method, args);
        // The number of records in the packet is read back from args[2], which Invoke fills as an
        // out argument.
        const int got = args[2].AsInteger();
        records += got;
        benchmark::DoNotOptimize(packet);
        // A short packet ends the loop. With 500 records and packets of 100, five full packets are
        // followed by a sixth call that returns 0. With 37 records, the first call ends it.
        if (got < kPacket) break;
    }
    return records;
}

// The hand-written reference, two ways: the selected headers with their looked-up names and
// their lines in one statement (the condition read once), or the headers, then their lines
// (two statements, each simple). The faster one counts.
long RawTwoStatements(sqlite3* db, const std::string& where) {
    // Both statements share the ORDER BY and LIMIT, so the lines belong to exactly the headers the
    // first statement returns.
    const std::string top = " ORDER BY EQTTK.TK001, EQTTK.TK002 LIMIT " + std::to_string(kTopRow);
    const std::string headers = "SELECT EQTTK.*, CMSMQ.MQ002, CMSMV.MV002 FROM EQTTK"
                                " LEFT JOIN CMSMQ ON CMSMQ.MQ001 = EQTTK.TK001 LEFT JOIN CMSMV ON CMSMV.MV001 = EQTTK.TK010"
                                " WHERE " + where + top;
    const std::string lines = "SELECT EQTTL.* FROM EQTTL WHERE (TL001, TL002) IN (SELECT TK001, TK002 FROM EQTTK WHERE " +
                              where + top + ") ORDER BY TL001, TL002, TL003";
    long headersRead = 0;
    std::string sink;
    // Every value of every row is read, as text or as a double, so the reference pays for fetching
    // values much as ours pays for packets.
    for (const std::string* sql : {&headers, &lines}) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, sql->c_str(), -1, &st, nullptr), db, "prepare");
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            }
            // Only header rows are counted, so the result is a number of documents, comparable
            // with FetchPackets' record count.
            if (sql == &headers) ++headersRead;
        }
        sqlite3_finalize(st);
    }
    return headersRead;
}

long RawOneStatement(sqlite3* db, const std::string& where) {
    // The LIMIT sits in the subquery, before the lines are joined. 500 headers thus yield up to
    // 5,000 joined rows, while the header condition is evaluated only once.
    const std::string sql =
        "SELECT h.*, CMSMQ.MQ002, CMSMV.MV002, EQTTL.* FROM (SELECT * FROM EQTTK WHERE " + where +
        " ORDER BY EQTTK.TK001, EQTTK.TK002 LIMIT " + std::to_string(kTopRow) +
        ") h LEFT JOIN CMSMQ ON CMSMQ.MQ001 = h.TK001 LEFT JOIN CMSMV ON CMSMV.MV001 = h.TK010"
        " LEFT JOIN EQTTL ON EQTTL.TL001 = h.TK001 AND EQTTL.TL002 = h.TK002"
        " ORDER BY h.TK001, h.TK002, EQTTL.TL003";
    long headersRead = 0;
    std::string sink, last;
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sink.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                            static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            else
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        }
        // Each joined row repeats its header. Counting changes of the first two columns of h.*
        // gives documents, which holds only because the rows come ordered by h.TK001, h.TK002.
        // Type codes and document numbers have fixed widths, so joining them without a separator
        // is unambiguous.
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        key += reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (key != last) ++headersRead;
        last = std::move(key);
    }
    sqlite3_finalize(st);
    return headersRead;
}

// Thread CPU time on SQLite (the database works in this thread); wall time on PostgreSQL, whose
// work happens in the server's processes.
bool g_wallClock = false;

// Times f on the clock g_wallClock selects. main sets it only after the build, so the build is
// always measured as thread CPU time, as its printed "(CPU)" says.
double Seconds(const std::function<void()>& f) {
    timespec start{}, end{};
    const clockid_t clock = g_wallClock ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID;
    clock_gettime(clock, &start);
    f();
    clock_gettime(clock, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}


// --- PostgreSQL ---

std::string g_pgName, g_pgDsn;

// COPY_IN is the status a COPY FROM STDIN answers with, so it passes here. Any other failure
// clears the result and throws with the connection's message.
void PgCheck(PGresult* r, PGconn* c, const char* what) {
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_COPY_IN) {
        const std::string msg = std::string(what) + ": " + PQerrorMessage(c);
        PQclear(r);
        throw std::runtime_error(msg);
    }
}

// The whole COPY text is built in memory and sent in one PQputCopyData; for the lines that is one
// string of 1,000,000 rows. PQgetResult after PQputCopyEnd then gives the COPY's final status.
void CopyRows(PGconn* c, const std::string& copy, const std::function<void(std::string&)>& fill) {
    PGresult* r = PQexec(c, copy.c_str());
    PgCheck(r, c, "copy");
    PQclear(r);
    std::string buf;
    fill(buf);
    if (PQputCopyData(c, buf.data(), static_cast<int>(buf.size())) != 1 || PQputCopyEnd(c, nullptr) != 1)
        throw std::runtime_error(PQerrorMessage(c));
    r = PQgetResult(c);
    PgCheck(r, c, "copy end");
    PQclear(r);
}

void BuildPostgres() {
    const char* base = std::getenv("TV_PG_TEST_DSN");
    if (!base) throw std::runtime_error("TV_PG_TEST_DSN is not set");
    std::random_device rd;
    g_pgName = "tvb_" + std::to_string(rd());
    // A new database named tvb_<random> is created over the base DSN; appending dbname then points
    // every later connection at it.
    tv::PostgresStorage::ExecMaintenance(base, "CREATE DATABASE " + g_pgName);
    g_pgDsn = std::string(base) + " dbname=" + g_pgName;
    {
        auto db = tv::PostgresStorage::Open(g_pgDsn);
        tv::LoadDemoData(*db);
        tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
        db->Exec("UPDATE KLBMA SET MA005 = 'bench-login-enabled' WHERE MA001 = 'admin'");
    }
    PGconn* c = PQconnectdb(g_pgDsn.c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    const char* types[] = {"R501", "R502"};
    const char* status[] = {"N", "Y", "V"};
    char no[16], eq[16];
    CopyRows(c, "COPY demo.eqttk (tk001, tk002, tk003, tk004, tk005, tk006, tk007, tk008, tk009, tk010, tk011, company,"
                " creator, usr_group, create_date, flag) FROM STDIN",
             [&](std::string& b) {
                 for (int d = 1; d <= kDocuments; ++d) {
                     std::snprintf(no, sizeof no, "2023%07d", d);
                     const std::string date = DocDate(d);
                     char remark[48];
                     std::snprintf(remark, sizeof remark, "批量单据 %06d", d);
                     // Fields follow the COPY column list. The empty field after the status is an
                     // empty string in COPY text, matching SQLite's ''. For d = 1 the row starts
                     // "R502\t20230000001\t20230201\tY".
                     b += std::string(types[d % 2]) + "\t" + no + "\t" + date + "\t" + status[d % 3] + "\t\t0\t0\tN\t" + remark +
                          "\tE001\t" + date + "\tDEMO\tadmin\tADMIN\t" + date + "\t1\n";
                 }
             });
    CopyRows(c, "COPY demo.eqttl (tl001, tl002, tl003, tl004, tl005, tl006, tl007, tl008, tl009, tl010, tl011, tl012, tl013,"
                " tl014, tl027, company, creator, usr_group, create_date, flag) FROM STDIN",
             [&](std::string& b) {
                 char line[8];
                 for (int d = 1; d <= kDocuments; ++d) {
                     std::snprintf(no, sizeof no, "2023%07d", d);
                     for (int i = 1; i <= kLinesPerDocument; ++i) {
                         std::snprintf(line, sizeof line, "%04d", i);
                         std::snprintf(eq, sizeof eq, "EQ-%04d", (d * 7 + i * 131) % 2000);
                         const int v = (d * 13 + i * 17) % 10000;
                         b += std::string(types[d % 2]) + "\t" + no + "\t" + line + "\t" + eq +
                              "\t叉车\t20230201080000000\t20230301080000000\t" + std::to_string(v) + "\t3400\t" +
                              std::to_string(3400 + v) + "\tKM\tE001\t定期记录\t" + status[d % 3] +
                              "\tD02\tDEMO\tadmin\tADMIN\t20230301\t1\n";
                     }
                 }
             });
    // Statistics, as the server's autovacuum would have them after such a load.
    PGresult* r = PQexec(c, "ANALYZE");
    PgCheck(r, c, "analyze");
    PQclear(r);
    PQfinish(c);
    // On PostgreSQL the directory holds only the server ini, whose MainConnectString points the
    // server at the scratch database.
    g_dir = fs::temp_directory_path() / ("tv-bench-query-pg-" + std::to_string(rd()));
    fs::create_directories(g_dir);
    std::ofstream(g_dir / "VeltraneS.ini") << "[DBE Setting]\nMainDBType=POSTGRESQL\nMainConnectString=" << g_pgDsn << "\n";
    setenv("TV_SERVER_INI", (g_dir / "VeltraneS.ini").c_str(), 1);
    setenv("TV_DATA_DIR", g_dir.c_str(), 1);
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
}

// Executes the statement and reads every value. With countKeys set, it counts changes of the first
// two columns between consecutive rows, which gives documents when rows are ordered by key.
long PgRun(PGconn* c, const std::string& sql, bool countKeys) {
    PGresult* r = PQexec(c, sql.c_str());
    PgCheck(r, c, "select");
    const int rows = PQntuples(r), cols = PQnfields(r);
    std::string sink, last;
    long keys = 0;
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < cols; ++k) sink.assign(PQgetvalue(r, i, k), static_cast<std::size_t>(PQgetlength(r, i, k)));
        if (countKeys) {
            std::string key = std::string(PQgetvalue(r, i, 0)) + PQgetvalue(r, i, 1);
            if (key != last) ++keys;
            last = std::move(key);
        }
    }
    PQclear(r);
    return keys;
}

// Qualifies the subqueries inside a hand-written WHERE with the demo schema: "FROM EQTTL WHERE
// TL004" becomes "FROM demo.EQTTL WHERE TL004". Column references such as EQTTK.TK003 stay as they
// are because the outer statements alias demo.EQTTK as EQTTK.
std::string PgWhere(std::string where) {
    for (const char* t : {"EQTTK", "EQTTL"}) {
        std::size_t at = 0;
        const std::string from = std::string("FROM ") + t;
        while ((at = where.find(from, at)) != std::string::npos) {
            where.replace(at, from.size(), std::string("FROM demo.") + t);
            at += from.size();
        }
    }
    return where;
}

// Same shape as RawOneStatement. The aliases let the unqualified table names in the WHERE resolve.
long PgOneStatement(PGconn* c, const std::string& where) {
    return PgRun(c,
                 "SELECT h.*, CMSMQ.MQ002, CMSMV.MV002, EQTTL.* FROM (SELECT * FROM demo.EQTTK EQTTK WHERE " +
                     PgWhere(where) + " ORDER BY EQTTK.TK001, EQTTK.TK002 LIMIT " + std::to_string(kTopRow) +
                     ") h LEFT JOIN demo.CMSMQ CMSMQ ON CMSMQ.MQ001 = h.TK001 LEFT JOIN demo.CMSMV CMSMV ON CMSMV.MV001 = h.TK010"
                     " LEFT JOIN demo.EQTTL EQTTL ON EQTTL.TL001 = h.TK001 AND EQTTL.TL002 = h.TK002"
                     " ORDER BY h.TK001, h.TK002, EQTTL.TL003",
                 true);
}

// Returns only the header statement's count; the line statement is run to measure its cost.
long PgTwoStatements(PGconn* c, const std::string& where) {
    const std::string w = PgWhere(where);
    const std::string top = " ORDER BY EQTTK.TK001, EQTTK.TK002 LIMIT " + std::to_string(kTopRow);
    const long n = PgRun(c,
                         "SELECT EQTTK.*, CMSMQ.MQ002, CMSMV.MV002 FROM demo.EQTTK EQTTK LEFT JOIN demo.CMSMQ CMSMQ ON"
                         " CMSMQ.MQ001 = EQTTK.TK001 LEFT JOIN demo.CMSMV CMSMV ON CMSMV.MV001 = EQTTK.TK010 WHERE " +
                             w + top,
                         true);
    PgRun(c,
          "SELECT EQTTL.* FROM demo.EQTTL EQTTL WHERE (TL001, TL002) IN (SELECT TK001, TK002 FROM demo.EQTTK EQTTK WHERE " + w +
              top + ") ORDER BY TL001, TL002, TL003",
          false);
    return n;
}

// A separate Google Benchmark pass: three iterations of each condition through FetchPackets,
// labelled with the case name. It does not feed the ratios main prints.
void BM_QueryForm(benchmark::State& state) {
    Variant server = Connect();
    const Query q = Queries()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(FetchPackets(server, q.condition));
    state.SetLabel(q.name);
}
// DenseRange(0, 4) gives one argument for each entry of Queries().
BENCHMARK(BM_QueryForm)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* backend = std::getenv("TV_BENCH_BACKEND");
    const bool pg = backend && std::string(backend) == "postgres";
    // Any value of TV_BENCH_BACKEND other than "postgres" builds the SQLite installation.
    const double built = Seconds(pg ? BuildPostgres : BuildInstallation);
    std::printf("%s: built %d documents x %d lines in %.1f s (CPU)\n", pg ? "postgres" : "sqlite", kDocuments,
                kLinesPerDocument, built);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Wall time from here on, for PostgreSQL only, so that work done in the server's processes is
    // counted.
    g_wallClock = pg;

    // A single connection is reused for every round, so the login is never timed.
    Variant server = Connect();
    sqlite3* db = nullptr;
    PGconn* pc = nullptr;
    if (pg) {
        pc = PQconnectdb(g_pgDsn.c_str());
        if (PQstatus(pc) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(pc));
    } else {
        // Read-only connection to the same file the server reads.
        Check(sqlite3_open_v2((g_dir / "DEMO.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    }
    auto one = [&](const std::string& w) { return pg ? PgOneStatement(pc, w) : RawOneStatement(db, w); };
    auto two = [&](const std::string& w) { return pg ? PgTwoStatements(pc, w) : RawTwoStatements(db, w); };
    constexpr int kRounds = 15;
    int failed = 0;
    // TV_BENCH_ONLY=<n> compares query n alone, many times (for profiling).
    const char* only = std::getenv("TV_BENCH_ONLY");
    const std::vector<Query> all = Queries();
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (only && std::to_string(n) != only) continue;
        const Query& q = all[n];
        // Counts are checked before any timing. A case where ours and either reference disagree is
        // reported, counted as failed and not timed.
        const long ours = FetchPackets(server, q.condition), raw = one(q.where), raw2 = two(q.where);
        if (ours != raw || ours != raw2) {
            std::fprintf(stderr, "%s: ours %ld documents, hand-written %ld and %ld\n", q.name, ours, raw, raw2);
            ++failed;
            continue;
        }
        // Each round times ours and both hand-written forms back to back; the ratio is of the
        // best times, the spread is that of the rounds' own ratios (how far the noise reaches).
        double o = 1e30, r = 1e30;
        std::vector<double> perRound;
        const bool oursOnly = std::getenv("TV_BENCH_OURS_ONLY") != nullptr;
        // With TV_BENCH_ONLY the one case runs 300 rounds instead of 15.
        for (int i = 0; i < (only ? kRounds * 20 : kRounds); ++i) {
            const double so = Seconds([&] { benchmark::DoNotOptimize(FetchPackets(server, q.condition)); });
            o = std::min(o, so);
            if (oursOnly) continue;
            // Each round's reference is the faster of its one- and two-statement forms. If ours
            // takes 12 ms, one statement 9 ms and two statements 8 ms, the round's ratio is 12 / 8
            // = 1.5.
            const double sr = std::min(Seconds([&] { benchmark::DoNotOptimize(one(q.where)); }),
                                       Seconds([&] { benchmark::DoNotOptimize(two(q.where)); }));
            r = std::min(r, sr);
            perRound.push_back(so / sr);
        }
        if (oursOnly) {
            std::printf("%-16s %4ld documents: ours=%7.1f ms\n", q.name, ours, o * 1e3);
            continue;
        }
        // After sorting, front and back are the lowest and highest ratios, and size / 2 is the
        // median (the upper one for an even count).
        std::sort(perRound.begin(), perRound.end());
        std::printf("%-16s %4ld documents: ours=%7.1f ms hand-written=%7.1f ms ratio=%.2f (target <= 1.5)"
                    " rounds %zu: %.2f..%.2f, median %.2f\n",
                    q.name, ours, o * 1e3, r * 1e3, o / r, perRound.size(), perRound.front(), perRound.back(),
                    perRound[perRound.size() / 2]);
    }
    if (db) sqlite3_close(db);
    if (pc) PQfinish(pc);
    // Releases the server object before its data directory is removed.
    server = Variant();
    std::error_code ec;
    if (!std::getenv("TV_BENCH_KEEP")) fs::remove_all(g_dir, ec);
    else std::printf("kept %s\n", g_dir.c_str());
    if (pg && !std::getenv("TV_BENCH_KEEP")) {
        try {
            // FORCE ends sessions still attached to the scratch database. The two roles named
            // after it are dropped as well. A failure here only prints a warning.
            tv::PostgresStorage::ExecMaintenance(std::getenv("TV_PG_TEST_DSN"), "DROP DATABASE IF EXISTS " + g_pgName + " WITH (FORCE)");
            tv::PostgresStorage::ExecMaintenance(std::getenv("TV_PG_TEST_DSN"),
                                                 "DROP ROLE IF EXISTS " + g_pgName + "_writer, " + g_pgName + "_reader");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot drop %s: %s\n", g_pgName.c_str(), e.what());
        }
    }
    // Exit status 1 when any case's counts disagreed, even though the other cases were still
    // timed.
    return failed ? 1 : 0;
}
