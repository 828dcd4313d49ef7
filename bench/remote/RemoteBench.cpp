// The application server through hubsrvd's socket against the same server in-process, in one
// run over one database:
//   fetch: 10,000 documents with 10 lines each through pvdMain into a client data set, every
//          packet fetched (the record limit's packets of 40), in-process and through the socket;
//   save:  20 clients entering 5-line documents at once for a few seconds, through the socket
//          and in-process.
// Prints wall-clock best-of-N for the fetch (the socket path spends its time in two threads),
// "ratio=<socket/in-process>" and the lowest, median and highest ratio of the rounds. TV_BENCH_SAVE_SECONDS sets the save phase (default 5).
// With TV_PG_TEST_DSN set, the database is PostgreSQL in a scratch database, else SQLite.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "daemon/AuthGate.h"
#include "daemon/DaemonLog.h"
#include "daemon/HubDaemon.h"
#include "daemon/ServerObjects.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/net/RemoteChannel.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"
#include "storage/PostgresStorage.h"

namespace {

namespace fs = std::filesystem;
using tv::Variant;
using Clock = std::chrono::steady_clock;

constexpr int kDocuments = 10000;
constexpr int kLinesPerDocument = 10;
constexpr const char* kPassword = "bench-password-1";

tv::DatabaseSettings g_db;
std::string g_scratchDb;

void BuildInstallation() {
    std::random_device rd;
    const char* dsn = std::getenv("TV_PG_TEST_DSN");
    if (dsn && *dsn) {
        g_scratchDb = "tvbench_" + std::to_string(rd());
        tv::PostgresStorage::ExecMaintenance(dsn, "CREATE DATABASE " + g_scratchDb);
        g_db.type = tv::DatabaseType::Postgres;
        g_db.connectString = std::string(dsn) + " dbname=" + g_scratchDb;
    } else {
        g_db.type = tv::DatabaseType::Sqlite;
        g_db.dataDir = (fs::temp_directory_path() / ("tv-bench-remote-" + std::to_string(rd()))).string();
    }
    auto db = tv::OpenStorage(g_db);
    tv::LoadDemoData(*db);
    tv::AuthService(*db).SetPassword("admin", kPassword);
    db->OpenCompany("DEMO");
    tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
    tv::Transaction tx(*db);
    char no[16], line[8];
    for (int d = 1; d <= kDocuments; ++d) {
        std::snprintf(no, sizeof no, "2024%07d", d);
        db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK009, TK010, TK011,"
                 " COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20230301', 'N', '', 0, 0,"
                 " 'N', '设备运行量批量单据', 'E001', '20240301', 'DEMO', 'admin', 'ADMIN', '20240301', 1)",
                 {std::string(no)});
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            std::snprintf(line, sizeof line, "%04d", i);
            db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                     " TL012, TL013, TL014, TL027, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?,"
                     " ?, 'EQ-002', '叉车', '20240201080000000', '20240301080000000', ?, 3400, ?, 'KM', 'E001',"
                     " '定期记录', 'N', 'D02', 'DEMO', 'admin', 'ADMIN', '20240301', 1)",
                     {std::string(no), std::string(line), d + i * 0.5, 3400 + d + i * 0.5});
        }
    }
    tx.Commit();
    // Statistics as a working database has them; without, PostgreSQL plans the first fetches
    // blind until autovacuum comes by, and the figures depend on when it does.
    db->ExecScript("ANALYZE");
}

void Connect(const Variant& server) {
    if (server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("admin"), Variant("DEMO"), Variant("DEMO"),
                                                  Variant(true), Variant(false)})})
            .AsInteger() != 0)
        throw std::runtime_error("Connect refused");
}

// The form's open and every further packet, with the nested lines, as the program fetches.
long Fetch(const Variant& server, long* lines) {
    tv::TClientDataSet main("cdsMain");
    tv::TClientDataSet body("cdsBody1");
    main.SetRemoteServer(server.AsDispatch());
    main.ProviderName = "pvdMain";
    main.PacketRecords = 40;
    main.DataRequest(Variant::ArrayOf({Variant("EQTTK.TK003 = '20230301'"), Variant("")}));
    main.Open();
    main.FetchAll();
    body.SetDataSetField(static_cast<tv::TDataSetField*>(&main.FieldByName("qryBody")));
    *lines = 0;
    for (main.First(); !main.Eof(); main.Next()) *lines += body.RecordCount();
    return main.RecordCount();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Clients saving documents until the deadline; the number of documents saved.
int SaveLoad(const std::function<Variant()>& newServer, int clients, std::chrono::seconds duration, int tag) {
    std::atomic<int> saved{0};
    std::vector<std::thread> threads;
    const auto deadline = Clock::now() + duration;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Variant server = newServer();
            for (int n = 1; Clock::now() < deadline; ++n) {
                tv::TClientDataSet main("cdsMain"), body("cdsBody1");
                main.SetRemoteServer(server.AsDispatch());
                main.ProviderName = "pvdMain";
                main.DataRequest(Variant::ArrayOf({Variant("1=2"), Variant("")}));
                main.Open();
                body.SetDataSetField(static_cast<tv::TDataSetField*>(&main.FieldByName("qryBody")));
                char number[32];
                std::snprintf(number, sizeof number, "%c%02d%07d", 'P' + tag, c % 100, n % 10000000);
                main.Append();
                main.FieldByName("TK001").SetAsString("R502");
                main.FieldByName("TK002").SetAsString(number);
                main.FieldByName("TK003").SetAsString("20240301");
                main.FieldByName("TK004").SetAsString("N");
                main.FieldByName("FLAG").SetAsFloat(1);
                for (int i = 1; i <= 5; ++i) {
                    char line[8];
                    std::snprintf(line, sizeof line, "%04d", i);
                    body.Append();
                    body.FieldByName("TL001").SetAsString("~~~~");
                    body.FieldByName("TL002").SetAsString("~~~~~~~~~~~");
                    body.FieldByName("TL003").SetAsString(line);
                    body.FieldByName("TL004").SetAsString("EQ-002");
                    body.FieldByName("TL008").SetAsFloat(i);
                    body.FieldByName("TL014").SetAsString("N");
                    body.Post();
                }
                main.Post();
                if (main.ApplyUpdates(0) == 0) ++saved;
            }
        });
    for (auto& t : threads) t.join();
    return saved;
}

}  // namespace

int main() {
    std::printf("building %d documents of %d lines...\n", kDocuments, kLinesPerDocument);
    BuildInstallation();
    tv::DaemonLog log((fs::temp_directory_path() / "tv-bench-remote.log").string());
    tv::NetworkSettings net;
    net.listenAddress = "127.0.0.1";
    net.port = 0;
    net.threads = 8;
    net.callsPerSecond = 0;
    auto objects = tv::ServerObjectsFor(g_db);
    tv::HubDaemon daemon(net, std::make_unique<tv::AuthGate>(tv::OpenStorage(g_db), std::chrono::hours(1)), objects, log);
    daemon.Start();

    tv::ClientOptions o;
    o.address = "127.0.0.1";
    o.port = daemon.Port();
    o.user = "admin";
    o.password = kPassword;
    auto channel = tv::RemoteChannel::Open(o);
    o.password.clear();
    o.token = channel->SessionToken();
    Variant remote = channel->ServerObject();
    Connect(remote);
    // In-process the objects act for the same user as the socket's session.
    const tv::SessionInfo self{"admin", "in-process"};
    Variant local(objects("HubSrv1.Class1", self));
    Connect(local);

    // Interleaved rounds: the best of each side gives the ratio; the ratios of the rounds, each
    // pair timed back to back, show how far the machine's noise moves it.
    constexpr int kRounds = 7;
    double bestLocal = 1e9, bestRemote = 1e9;
    std::vector<double> ratios;
    long docs = 0, lines = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        docs = Fetch(local, &lines);
        const double inProcess = Seconds(Clock::now() - t0);
        if (docs != kDocuments || lines != kDocuments * kLinesPerDocument) throw std::runtime_error("in-process fetch incomplete");
        t0 = Clock::now();
        docs = Fetch(remote, &lines);
        const double socket = Seconds(Clock::now() - t0);
        if (docs != kDocuments || lines != kDocuments * kLinesPerDocument) throw std::runtime_error("socket fetch incomplete");
        bestLocal = std::min(bestLocal, inProcess);
        bestRemote = std::min(bestRemote, socket);
        ratios.push_back(socket / inProcess);
    }
    std::sort(ratios.begin(), ratios.end());
    const char* backend = g_db.type == tv::DatabaseType::Postgres ? "postgres" : "sqlite";
    std::printf("fetch %ld documents, %ld lines (%s): in-process %.3f s, socket %.3f s, ratio=%.2f (target <= 1.2); %d rounds,"
                " ratio per round %.2f / %.2f / %.2f (lowest / median / highest)\n",
                docs, lines, backend, bestLocal, bestRemote, bestRemote / bestLocal, kRounds, ratios.front(),
                ratios[ratios.size() / 2], ratios.back());

    const char* env = std::getenv("TV_BENCH_SAVE_SECONDS");
    const auto duration = std::chrono::seconds(env ? std::atoi(env) : 5);
    const int viaSocket = SaveLoad([&] {
        auto ch = tv::RemoteChannel::Open(o);
        static std::mutex keep;
        static std::vector<std::shared_ptr<tv::RemoteChannel>> all;
        std::lock_guard lock(keep);
        all.push_back(ch);
        Variant s = ch->ServerObject();
        Connect(s);
        return s;
    }, 20, duration, 0);
    const int inProcess = SaveLoad([&] {
        Variant s(objects("HubSrv1.Class1", self));
        Connect(s);
        return s;
    }, 20, duration, 1);
    const double secs = static_cast<double>(duration.count());
    std::printf("save 5-line documents, 20 clients, %lld s (%s): socket %.1f/s, in-process %.1f/s, ratio=%.2f\n",
                static_cast<long long>(duration.count()), backend, viaSocket / secs, inProcess / secs,
                inProcess ? static_cast<double>(viaSocket) / inProcess : 0.0);
    daemon.Stop();
    daemon.Wait();
    if (!g_scratchDb.empty()) {
        const char* dsn = std::getenv("TV_PG_TEST_DSN");
        tv::PostgresStorage::ExecMaintenance(dsn, "DROP DATABASE IF EXISTS " + g_scratchDb + " WITH (FORCE)");
        tv::PostgresStorage::ExecMaintenance(dsn, "DROP ROLE IF EXISTS " + g_scratchDb + "_writer, " + g_scratchDb + "_reader");
    } else {
        std::error_code ec;
        fs::remove_all(g_db.dataDir, ec);
    }
    return 0;
}
