// 200,000 records of 20 fields (5 texts, 5 integers, 5 floats, 5 dates stored as "YYYYMMDD")
// through a client data set and through an in-memory SQLite table, in the same run:
//   load   data packet into the data set  |  INSERT in one transaction (prepared statement)
//   scan   every field of every record    |  SELECT * reading every column
//   sort   index on two fields + walk     |  CREATE INDEX on them + ORDER BY walk
//   locate 10,000 keys by an indexed field |  prepared SELECT ... WHERE key = ?
// Prints the best of several runs in thread CPU time, each ratio (ours / SQLite) and the
// memory per record next to the raw field bytes. Targets: load and scan within 2x, locate
// no slower, memory within 2x of the raw bytes.

#include <malloc.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"

namespace {

// Generates 200,000 deterministic rows and serialises them into a data packet. Each phase runs on
// the data set and on SQLite through Best, which repeats an untimed setup and keeps the fastest
// timed run. The phases depend on one another in order: scan, sort and locate read whatever the
// last load run left behind. Sort's index is dropped before each run, and the CODE index is set up
// untimed before locate. The volatile gSink collects results so the reads cannot be optimised
// away.
constexpr int kRows = 200000;
constexpr int kLocates = 10000;
constexpr int kRuns = 3;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// setup runs before every timed run and is not counted. The starting value of 1e9 seconds
// guarantees the first run replaces it.
double Best(const std::function<void()>& setup, const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        setup();
        double t0 = CpuSeconds();
        run();
        best = std::min(best, CpuSeconds() - t0);
    }
    return best;
}

// glibc's uordblks is the process-wide total of allocated heap bytes, so any allocation made
// between two readings counts toward the difference.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Members follow field order: text 0-4, ints 5-9, floats 10-14, dates 15-19.
struct Row {
    std::string text[5];
    int ints[5];
    double floats[5];
    std::string dates[5];
};

std::vector<Row> MakeRows(double& rawBytes) {
    // The fixed seed produces the same rows on every run.
    std::mt19937 rng(42);
    const char* words[] = {"pump", "motor", "valve", "belt", "gear", "fan", "press", "drill", "lathe", "boiler"};
    const char* depts[] = {"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08"};
    std::vector<Row> rows(kRows);
    std::size_t bytes = 0;
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows[static_cast<std::size_t>(r)];
        char code[16];
        // 7919 is prime and does not divide 200000, so r * 7919 mod kRows visits every value once.
        // For example, r = 26 gives 205894 mod 200000 = 5894, which prints as "EQ0005894". The
        // largest product, about 1.58e9, stays below INT_MAX, and each code is 9 characters, which
        // fits the size-10 CODE field.
        std::snprintf(code, sizeof code, "EQ%07d", (r * 7919) % kRows);  // unique, shuffled
        row.text[0] = code;
        row.text[1] = std::string(words[rng() % 10]) + " " + words[rng() % 10] + " " + std::to_string(rng() % 100);
        row.text[2] = depts[rng() % 8];
        row.text[3] = rng() % 2 ? "HOUR" : "KM";
        row.text[4] = std::string("check ") + words[rng() % 10] + (rng() % 3 ? " weekly" : "");
        for (int i = 0; i < 5; ++i) row.ints[i] = static_cast<int>(rng() % 100000);
        for (int i = 0; i < 5; ++i) row.floats[i] = static_cast<double>(rng() % 1000000) / 100.0;
        for (int i = 0; i < 5; ++i) {
            char d[16];
            // The year falls in 2000-2024, the month in 1-12 and the day in 1-28, so every date is
            // exactly 8 characters. This matches both the size-8 field and the fixed length 8
            // passed to sqlite3_bind_text.
            std::snprintf(d, sizeof d, "20%02u%02u%02u", static_cast<unsigned>(rng() % 25), static_cast<unsigned>(1 + rng() % 12),
                          static_cast<unsigned>(1 + rng() % 28));
            row.dates[i] = d;
        }
        for (const auto& t : row.text) bytes += t.size();
        for (const auto& t : row.dates) bytes += t.size();
        // Raw bytes are the string lengths plus 5 ints and 5 doubles in binary, with no per-record
        // overhead.
        bytes += 5 * sizeof(int) + 5 * sizeof(double);
    }
    rawBytes = static_cast<double>(bytes) / kRows;
    return rows;
}

// The same index addresses Row, Defs, the SQLite column and the f vector.
const char* kNames[20] = {"CODE", "NAME", "DEPT", "UNIT", "REMARK", "Q1", "Q2", "Q3", "Q4", "Q5",
                          "F1",   "F2",   "F3",   "F4",   "F5",     "D1", "D2", "D3", "D4", "D5"};

tv::TFieldDefs Defs() {
    tv::TFieldDefs defs;
    // The longest values fit these sizes: NAME at most 16 characters ("boiler boiler 99") and
    // REMARK at most 19 ("check boiler weekly").
    const int sizes[5] = {10, 40, 6, 4, 60};
    for (int i = 0; i < 5; ++i) defs.Add(kNames[i], tv::ftString, sizes[i]);
    for (int i = 5; i < 10; ++i) defs.Add(kNames[i], tv::ftInteger);
    for (int i = 10; i < 15; ++i) defs.Add(kNames[i], tv::ftFloat);
    for (int i = 15; i < 20; ++i) defs.Add(kNames[i], tv::ftString, 8);
    return defs;
}

// Each row is written by field index, and Finish returns the serialised packet. main wraps it in a
// Variant once, so the load phase times only SetData.
std::string Packet(const std::vector<Row>& rows) {
    tv::TPacketWriter w(Defs());
    for (const Row& r : rows) {
        w.BeginRow();
        for (int i = 0; i < 5; ++i) w.Set(i, tv::Variant(r.text[i]));
        for (int i = 0; i < 5; ++i) w.Set(5 + i, tv::Variant(r.ints[i]));
        for (int i = 0; i < 5; ++i) w.Set(10 + i, tv::Variant(r.floats[i]));
        for (int i = 0; i < 5; ++i) w.Set(15 + i, tv::Variant(r.dates[i]));
        w.EndRow();
    }
    return w.Finish();
}

// SQLITE_DONE and SQLITE_ROW also count as success, since sqlite3_step returns them. Any other
// code prints the message and ends the process.
void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

volatile double gSink = 0;

}  // namespace

int main() {
    double raw = 0;
    const std::vector<Row> rows = MakeRows(raw);
    const tv::Variant packet = tv::Variant::FromBytes(Packet(rows));
    std::vector<std::string> keys;
    std::mt19937 rng(7);
    // Keys are drawn with seed 7 from existing rows, so every key should be found. The same key
    // may be drawn more than once.
    for (int i = 0; i < kLocates; ++i) keys.push_back(rows[rng() % kRows].text[0]);

    // --- client data set -------------------------------------------------------------------
    tv::TClientDataSet cds("bench");
    double memOurs = 0;
    // Close empties the data set before each run. The heap difference is measured inside the run,
    // and only the last run's value remains.
    const double loadOurs = Best([&] { cds.Close(); }, [&] {
        const std::size_t before = HeapInUse();
        cds.SetData(packet);
        memOurs = static_cast<double>(HeapInUse() - before) / kRows;
    });
    std::vector<tv::TField*> f;
    // Field pointers are looked up once, outside timing. This relies on the data set still holding
    // the last load.
    for (const char* n : kNames) f.push_back(&cds.FieldByName(n));
    const double scanOurs = Best([] {}, [&] {
        double sum = 0;
        std::size_t len = 0;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            for (int i = 0; i < 5; ++i) len += f[static_cast<std::size_t>(i)]->AsString().size();
            for (int i = 5; i < 10; ++i) sum += f[static_cast<std::size_t>(i)]->AsInteger();
            for (int i = 10; i < 15; ++i) sum += f[static_cast<std::size_t>(i)]->AsFloat();
            for (int i = 15; i < 20; ++i) len += f[static_cast<std::size_t>(i)]->AsString().size();
        }
        gSink = gSink + sum + static_cast<double>(len);
    });
    // Clearing the index in setup makes each timed run build the DEPT;Q1 index again.
    const double sortOurs = Best([&] { cds.SetIndexFieldNames(""); }, [&] {
        cds.SetIndexFieldNames("DEPT;Q1");
        std::size_t len = 0;
        for (cds.First(); !cds.Eof(); cds.Next()) len += f[2]->AsString().size() + static_cast<std::size_t>(f[5]->AsInteger());
        gSink = gSink + static_cast<double>(len);
    });
    // This index is set outside timing, so locate runs against an indexed CODE field.
    cds.SetIndexFieldNames("CODE");
    const double locateOurs = Best([] {}, [&] {
        std::size_t found = 0;
        for (const std::string& k : keys)
            if (cds.Locate("CODE", tv::Variant(k))) found += static_cast<std::size_t>(f[5]->AsInteger() >= 0);
        // A miss is only reported; it does not change the timing or the exit code.
        if (found != keys.size()) std::fprintf(stderr, "locate missed keys\n");
    });

    // --- SQLite ----------------------------------------------------------------------------
    sqlite3* db = nullptr;
    double memSqlite = 0;
    std::string create = "CREATE TABLE t(", insert = "INSERT INTO t VALUES(";
    for (int i = 0; i < 20; ++i) {
        // Columns 5-9 are INTEGER, 10-14 are REAL, and the rest are TEXT, matching Defs.
        create += std::string(i ? "," : "") + kNames[i] + (i >= 5 && i < 10 ? " INTEGER" : i >= 10 && i < 15 ? " REAL" : " TEXT");
        insert += i ? ",?" : "?";
    }
    create += ")";
    insert += ")";
    // Setup closes the previous database and opens a fresh in-memory one with an empty table. The
    // last run's database stays open for the later phases.
    const double loadSqlite = Best(
        [&] {
            if (db) sqlite3_close(db);
            Check(sqlite3_open(":memory:", &db), db);
            Exec(db, create.c_str());
        },
        [&] {
            // sqlite3_memory_used counts everything SQLite's allocator holds, including the
            // prepared statement.
            const auto before = sqlite3_memory_used();
            Exec(db, "BEGIN");
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr), db);
            for (const Row& r : rows) {
                // SQLITE_STATIC lets SQLite use the bytes in rows directly, without copying them;
                // rows outlives the statement. Parameter numbers start at 1.
                for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, r.text[i].data(), static_cast<int>(r.text[i].size()), SQLITE_STATIC);
                for (int i = 0; i < 5; ++i) sqlite3_bind_int(st, 6 + i, r.ints[i]);
                for (int i = 0; i < 5; ++i) sqlite3_bind_double(st, 11 + i, r.floats[i]);
                for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, 16 + i, r.dates[i].data(), 8, SQLITE_STATIC);
                Check(sqlite3_step(st), db);
                // reset makes the statement reusable for the next row, and each loop rebinds all
                // 20 parameters.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            Exec(db, "COMMIT");
            memSqlite = static_cast<double>(sqlite3_memory_used() - before) / kRows;
        });
    const double scanSqlite = Best([] {}, [&] {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &st, nullptr), db);
        double sum = 0;
        std::size_t len = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // A std::string is built from each NUL-terminated text to measure its length.
            for (int i = 0; i < 5; ++i) len += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).size();
            for (int i = 5; i < 10; ++i) sum += sqlite3_column_int(st, i);
            for (int i = 10; i < 15; ++i) sum += sqlite3_column_double(st, i);
            for (int i = 15; i < 20; ++i) len += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).size();
        }
        sqlite3_finalize(st);
        gSink = gSink + sum + static_cast<double>(len);
    });
    // Dropping ix2 in setup makes each timed run create the index again.
    const double sortSqlite = Best([&] { Exec(db, "DROP INDEX IF EXISTS ix2"); }, [&] {
        Exec(db, "CREATE INDEX ix2 ON t(DEPT, Q1)");
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT DEPT, Q1 FROM t ORDER BY DEPT, Q1", -1, &st, nullptr), db);
        std::size_t len = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            len += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).size() +
                   static_cast<std::size_t>(sqlite3_column_int(st, 1));
        sqlite3_finalize(st);
        gSink = gSink + static_cast<double>(len);
    });
    // The CODE index is created once, outside timing.
    Exec(db, "CREATE INDEX ixcode ON t(CODE)");
    const double locateSqlite = Best([] {}, [&] {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT Q1 FROM t WHERE CODE = ?", -1, &st, nullptr), db);
        std::size_t found = 0;
        for (const std::string& k : keys) {
            // Codes are unique, so each step returns at most one row before the reset.
            sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) found += static_cast<std::size_t>(sqlite3_column_int(st, 0) >= 0);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (found != keys.size()) std::fprintf(stderr, "sqlite missed keys\n");
    });
    sqlite3_close(db);

    // ratio is ours divided by SQLite's time. A target of 0 or less prints "(no target)", which is
    // how the sort line is reported.
    auto line = [](const char* what, double ours, double theirs, double target) {
        const double ratio = ours / theirs;
        std::printf("%-7s ours %8.1f ms  sqlite %8.1f ms  ratio=%.2f  %s\n", what, ours * 1e3, theirs * 1e3, ratio,
                    target <= 0 ? "(no target)" : ratio <= target ? "meets target" : "MISSES target");
    };
    std::printf("%d records x 20 fields, best of %d, thread CPU time\n", kRows, kRuns);
    line("load", loadOurs, loadSqlite, 2.0);
    line("scan", scanOurs, scanSqlite, 2.0);
    line("sort", sortOurs, sortSqlite, 0);
    line("locate", locateOurs, locateSqlite, 1.0);
    // The memory ratio compares our bytes per record with the raw field bytes, not with SQLite's
    // figure.
    std::printf("memory  ours %.0f B/record  sqlite %.0f B/record  raw field bytes %.0f B/record  ratio=%.2f  %s\n",
                memOurs, memSqlite, raw, memOurs / raw, memOurs / raw <= 2.0 ? "meets target" : "MISSES target");
    return 0;
}
