// The application server in-process against bare SQLite on the same database files:
//   open: 10,000 documents with 10 lines each through pvdMain, every packet fetched through the
//         automation interface (and, for the client's view, into a client data set), against
//         one raw SELECT of the same headers and one of the same lines;
//   save: a new document of 1,000 lines through the change log, against raw inserts of the
//         same rows in one transaction.
// Prints "ratio=<ours/raw>" per case from interleaved best-of-N timings in thread CPU time
// (the machine is shared), after the Google Benchmark runs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <time.h>

#include "platform/automation/Automation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Provider.h"
#include "schema/DemoData.h"
#include "storage/SqliteStorage.h"

namespace {

namespace fs = std::filesystem;
using tv::Variant;

constexpr int kDocuments = 10000;
constexpr int kLinesPerDocument = 10;
constexpr int kSaveLines = 1000;

fs::path g_dir;

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The demo installation plus the bulk documents, written with bare SQLite.
void BuildInstallation() {
    std::random_device rd;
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
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *h = nullptr, *l = nullptr;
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
    char no[16], line[8];
    for (int d = 1; d <= kDocuments; ++d) {
        std::snprintf(no, sizeof no, "2024%07d", d);
        sqlite3_bind_text(h, 1, no, -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(h), db, "header");
        sqlite3_reset(h);
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            sqlite3_bind_text(l, 1, no, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(l, 2, line, -1, SQLITE_TRANSIENT);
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
    setenv("TV_DATA_DIR", g_dir.c_str(), 1);
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
}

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
    tv::TClientDataSet main("cdsMain");
    main.SetRemoteServer(server.AsDispatch());
    main.ProviderName = "pvdMain";
    main.PacketRecords = 40;
    main.DataRequest(Variant::ArrayOf({Variant(kCondition), Variant("")}));
    main.Open();
    main.FetchAll();
    return main.RecordCount();
}

// Ours without a client data set: the packets as the automation interface hands them out.
long FetchPackets(const Variant& server) {
    tv::DispatchPtr d = server.AsDispatch();
    std::vector<Variant> request{Variant("pvdMain"), Variant::ArrayOf({Variant(kCondition), Variant("")})};
    d->Invoke("AS_DataRequest", tv::InvokeKind::Method, request);
    long records = 0;
    for (int options = tv::grReset;; options = 0) {
        std::vector<Variant> args{Variant("pvdMain"), Variant(40), Variant(0), Variant(options), Variant(""), Variant(),
                                  Variant()};
        const Variant packet = d->Invoke("AS_GetRecords", tv::InvokeKind::Method, args);
        const int got = args[2].AsInteger();
        records += got;
        benchmark::DoNotOptimize(packet);
        if (got < 40) break;
    }
    return records;
}

// The reference: the same headers and lines with bare SQLite, every value read.
long RawSelect() {
    sqlite3* db = nullptr;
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

int g_saved = 0;

// A new document of kSaveLines lines as the form builds it; only applying is timed.
struct NewDocument {
    tv::TClientDataSet main{"cdsMain"};
    tv::TClientDataSet body{"cdsBody1"};
    explicit NewDocument(const Variant& server) {
        main.SetRemoteServer(server.AsDispatch());
        main.ProviderName = "pvdMain";
        main.DataRequest(Variant::ArrayOf({Variant("1=2"), Variant("")}));
        main.Open();
        body.SetDataSetField(static_cast<tv::TDataSetField*>(&main.FieldByName("qryBody")));
        main.Append();
        main.FieldByName("TK001").SetAsString("R502");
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
        main.Post();
    }
    void Save() {
        if (main.ApplyUpdates(0) != 0) throw std::runtime_error("the document was refused");
    }
};

void RawInsert() {
    sqlite3* db = nullptr;
    Check(sqlite3_open((g_dir / "DEMO.db").c_str(), &db), db, "open");
    sqlite3_busy_timeout(db, 5000);
    const std::string no = "R" + std::to_string(++g_saved);
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *h = nullptr, *l = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO EQTTK (TK001, TK002, TK003, TK004, FLAG) VALUES ('R502', ?1, '20240301', 'N', 1)",
                             -1, &h, nullptr),
          db, "prepare");
    sqlite3_bind_text(h, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(h), db, "header");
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
    for (auto _ : state) RawInsert();
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(5);

double Seconds(const std::function<void()>& f) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BuildInstallation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // TV_BENCH_ONLY=open or =save runs one comparison (for profiling).
    const char* only = std::getenv("TV_BENCH_ONLY");
    const bool doOpen = !only || std::string(only) == "open", doSave = !only || std::string(only) == "save";
    Variant server = Connect();
    if (const long n = doOpen ? OpenThroughProvider(server) : kDocuments; n != kDocuments) {
        std::fprintf(stderr, "delivered %ld\n", n);
        std::fprintf(stderr, "the provider did not deliver every document\n");
        return 1;
    }
    constexpr int kRounds = 9;
    if (doOpen) {
        if (FetchPackets(server) != kDocuments) {
            std::fprintf(stderr, "the packets did not hold every document\n");
            return 1;
        }
        double packets = 1e30, client = 1e30, raw = 1e30;
        for (int i = 0; i < kRounds; ++i) {
            packets = std::min(packets, Seconds([&] { benchmark::DoNotOptimize(FetchPackets(server)); }));
            client = std::min(client, Seconds([&] { benchmark::DoNotOptimize(OpenThroughProvider(server)); }));
            raw = std::min(raw, Seconds([] { benchmark::DoNotOptimize(RawSelect()); }));
        }
        std::printf("open %d documents x %d lines, all packets: ours=%.1f ms raw=%.1f ms ratio=%.2f (target <= 2)\n",
                    kDocuments, kLinesPerDocument, packets * 1e3, raw * 1e3, packets / raw);
        std::printf("  the same loaded into a client data set: %.1f ms, ratio=%.2f\n", client * 1e3, client / raw);
    }
    double save = 1e30, insert = 1e30;
    for (int i = 0; doSave && i < kRounds * 4; ++i) {
        NewDocument doc(server);
        save = std::min(save, Seconds([&] { doc.Save(); }));
        insert = std::min(insert, Seconds(RawInsert));
    }
    if (doSave)
        std::printf("save 1 document x %d lines: ours=%.1f ms raw=%.1f ms ratio=%.2f (target <= 3)\n", kSaveLines,
                save * 1e3, insert * 1e3, save / insert);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
