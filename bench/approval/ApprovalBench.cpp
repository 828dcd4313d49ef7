// Batch approval of 1,000 documents through the master/detail window (selected in its browse
// grid, approved one by one with the progress window, the list read again afterwards) against
// the transaction manager called directly in a loop for 1,000 documents of the same kind, in the
// same process on one SQLite installation. Each round approves both sets and then cancels both
// approvals, so every round starts from the same state; the best of the rounds counts.
//
//   build/bin/bench_approval [rounds]       prints the times and "ratio=<window/direct>"
//
// Every document has one line on equipment of its own, so each approval moves one master.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <functional>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/FDBGrid.h"
#include "data/DataComponents.h"
#include "forms/DoubleCF.h"
#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/dbctrls/DbCtrlClasses.h"
#include "platform/grid/GridClasses.h"
#include "program/RVMI32CD.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"
#include "services/HostServices.h"
#include "platform/net/SocketConnection.h"
#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"

namespace tv {

// The master/detail window over the program's data module, without the program's pages.
class TfrmBenchApproval : public TfrmDouble {
public:
    explicit TfrmBenchApproval(TComponent* owner) : TfrmDouble(owner) {}
    // Builds the class record once, on first call, as a function-local static registered under its
    // name with TfrmDouble's record as parent and marked Creatable; ClassType returns the same
    // record, so every instance reports this class.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmBenchApproval>("TfrmBenchApproval", &TfrmDouble::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // Besides class identity, this is the only override: the data module class the form works over
    // is TdmRVMI32.
    const TClassInfo* DataModuleClass() const override { return &TdmRVMI32::StaticClass(); }
};

}  // namespace tv

namespace {

namespace fs = std::filesystem;
using tv::Variant;

// Size of each set. BuildInstallation writes this many documents per set, WindowBatch requires
// exactly this many selected and approved, and Compare prints it.
constexpr int kDocuments = 1000;

// Counts CPU seconds of the calling thread only, so work done in other threads or processes
// (hubsrvd, for one) is not counted. It feeds the cpu figures and the cpu ratio.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// Steady-clock seconds. Only differences mean anything, since the clock's epoch is unspecified.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds a document number from the year prefix, the set letter and a six-digit index, e.g.
// Number('A', 7) gives "2025A000007". That is 11 characters, within the 16-byte buffer for indexes
// up to 999999.
std::string Number(char set, int i) {
    char no[16];
    std::snprintf(no, sizeof no, "2025%c%06d", set, i);
    return no;
}

// The demo installation plus 2 x 1,000 documents ("A" for the window, "B" for the loop), each
// on equipment of its own.
void BuildInstallation(std::unique_ptr<tv::Storage> db) {
    // The storage is owned here and released when the function returns, before anything else opens
    // the installation.
    tv::LoadDemoData(*db);
    db->OpenCompany("DEMO");
    // The UTF-8 code page stays in force for every statement below, until the scope ends with the
    // function.
    tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
    // Logins are enabled by a stored hash.
    db->Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = 'admin'", {Variant(tv::HashPassword("bench-admin", 1000))});
    // Builds three parameter lists of 2,000 entries each, one per document: the equipment code,
    // the header number, and the line's number with its equipment.
    std::vector<tv::SqlParams> equipment, headers, lines;
    for (char set : {'A', 'B'})
        for (int i = 1; i <= kDocuments; ++i) {
            // The equipment code drops the year prefix: for "2025A000007" it is "EQB-A000007". No
            // two documents share equipment, so each approval touches a master of its own.
            const std::string no = Number(set, i), eq = "EQB-" + no.substr(4);
            equipment.push_back({Variant(eq)});
            headers.push_back({Variant(no)});
            lines.push_back({Variant(no), Variant(eq)});
        }
    // All 6,000 inserts go into this one transaction, committed after the last ExecMany.
    tv::Transaction tx(*db);
    // Runs one statement per parameter row; only the equipment code varies.
    db->ExecMany("INSERT INTO EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ020, MJ021, MJ022, MJ023) VALUES"
                 " ('P1', ?, 'bench', 'C01', 'D01', 8, 'HR', 0, '')",
                 equipment);
    // Every header is created with FLAG 1, the same type 'R501' and the same dates; only TK002,
    // the number that DirectLoop and WindowBatch select on, varies.
    db->ExecMany("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                 " CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20250101', 'N', '', 0, 0, 'N', 'E001',"
                 " '20250101', 'DEMO', 'admin', 'ADMIN', '20250101', 1)",
                 headers);
    // Each document gets a single line numbered '0001' that names its own equipment in TL004.
    db->ExecMany("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                 " TL014, TL027, COMPANY, CREATOR, FLAG) VALUES ('R501', ?, '0001', ?, 'bench', '', '20250101080000000',"
                 " 5, 0, 5, 'HR', 'N', 'D01', 'DEMO', 'admin', 1)",
                 lines);
    tx.Commit();
}

// Creates missing directories, then writes the text, replacing any existing file. The temporary
// stream is flushed and closed at the end of the statement.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// cpu holds ThreadSeconds differences; wall holds WallSeconds differences.
struct Timing {
    double cpu = 0, wall = 0;
};

// The transaction manager called directly: one object, one request per document, as the
// window builds it.
Timing DirectLoop(tv::Storage& db, const std::function<Variant()>& transactionManager, const char* action) {
    // Reads the set B documents with their current FLAG before the clock starts. They are read
    // again on every call, so each request carries the flag as the previous pass left it.
    std::vector<std::pair<std::string, int>> documents;
    for (const auto& row : db.Query("SELECT TK002, FLAG FROM $$EQTTK WHERE TK002 LIKE '2025B%' ORDER BY TK002").rows)
        documents.emplace_back(tv::VarToStr(row[0]), row[1].AsInteger());
    // The second DoIt2 argument, the same for every document.
    const Variant pair = Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")});
    // The clock starts before the factory runs, so creating the transaction manager (and, for
    // hubsrvd, the login inside the factory) counts in the direct time.
    const double c0 = ThreadSeconds(), w0 = WallSeconds();
    Variant txn = transactionManager();
    for (const auto& [number, flag] : documents) {
        // Per-document parameters: the action ("DO" or "UNDO"), the type 'R501', the document
        // number, and the FLAG read above as a 64-bit integer.
        const Variant p = Variant::ArrayOf({Variant(std::string()), Variant("N"), Variant(action), Variant("R501"),
                                            Variant(number), Variant(static_cast<long long>(flag)), Variant(std::string()),
                                            Variant("20250101"), Variant("RVMI32")});
        // Wraps the parameters in an envelope carrying the company and user the installation was
        // built for.
        const Variant request = Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), Variant("admin"),
                                                  Variant(std::string()), p, Variant("936"), Variant("936"),
                                                  Variant(false), Variant()});
        // A false result stops the whole benchmark with the manager's ErrorDescript, so a partly
        // processed set is never timed as complete.
        if (!txn.Call("DoIt2", {request, pair}).AsBoolean())
            throw std::runtime_error("direct " + std::string(action) + " refused " + number + ": " +
                                     tv::VarToStr(txn.Get("ErrorDescript")));
        // Calls CloseCOM after every document; the same object then takes the next one.
        txn.Call("CloseCOM");
    }
    // The time ends with the last document. The caller releases the storage afterwards, outside
    // the measured time.
    return {ThreadSeconds() - c0, WallSeconds() - w0};
}

// Times only BatchApproval, where kind chooses approval or cancelling. The query, rights, full
// fetch and select-all before it are untimed.
Timing WindowBatch(tv::TfrmBenchApproval& form, int kind) {
    // Lists set A only, ordered by TK001 then TK002; set B is left for DirectLoop.
    form.RunQuery(*form.DoubleModule()->cdsMain, "EQTTK.TK002 LIKE '2025A%'", "TK001,TK002");
    form.ApplyRights();
    // Fails early, with the server connection state, if the list did not open or came back empty,
    // rather than timing a batch over nothing.
    if (!form.DoubleModule()->cdsMain->Active() || form.DoubleModule()->cdsMain->IsEmpty())
        throw std::runtime_error("the window shows no documents (server " +
                                 std::string(form.DoubleModule()->AppServer.IsObject() ? "connected" : "not connected") +
                                 ", " + std::to_string(form.DoubleModule()->cdsMain->Active()) + ")");
    // The user scrolled to the end: every document is in the list.
    form.DoubleModule()->cdsMain->FetchAll();
    // Selects every fetched row. The check below requires exactly 1,000, so extra rows matching
    // '2025A%' or an incomplete fetch stop the run.
    form.miBBSelectAllClick(nullptr);
    if (form.gdHead->SelectedList().size() != static_cast<std::size_t>(kDocuments))
        throw std::runtime_error("selected " + std::to_string(form.gdHead->SelectedList().size()) + " documents");
    const double c0 = ThreadSeconds(), w0 = WallSeconds();
    const auto counts = form.BatchApproval(kind);
    const Timing t{ThreadSeconds() - c0, WallSeconds() - w0};
    // With TV_BENCH_REQUERY set, the list is read once more and timed on its own. That time is
    // printed but not added to t.
    if (std::getenv("TV_BENCH_REQUERY")) {
        const double q0 = ThreadSeconds(), qw = WallSeconds();
        form.RunQuery(*form.DoubleModule()->cdsMain, "EQTTK.TK002 LIKE '2025A%'", "TK001,TK002");
        std::printf("  reading the list again alone: %.3fs cpu %.3fs wall\n", ThreadSeconds() - q0, WallSeconds() - qw);
    }
    // Checked after the optional requery. Fewer than 1,000 done throws with the window's summary,
    // so a round with refused documents yields no timing.
    if (counts.done != kDocuments)
        throw std::runtime_error("the window did " + std::to_string(counts.done) + " of " + std::to_string(counts.total) +
                                 ": " + counts.summary);
    return t;
}


// Holds the host services and the window for one comparison. The destructor body frees the form
// first, and services is destroyed only afterwards with the members, so the window never outlives
// the services it was given.
struct Client {
    std::unique_ptr<tv::THostServices> services;
    tv::TfrmBenchApproval* form = nullptr;
    ~Client() {
        if (form) tv::Free(form);
    }
};

// The window of admin as the host starts it, over whatever the client settings name.
void OpenWindow(Client& c) {
    // Host services for user admin in company DEMO. They are kept in the Client so the host object
    // handed to the broker below stays alive.
    c.services = std::make_unique<tv::THostServices>("admin", "DEMO");
    // Created without an owner, so the Client's destructor is what frees it.
    c.form = tv::Construct<tv::TfrmBenchApproval>(nullptr);
    // Loads the program module from the build tree's lib directory.
    c.form->SetModulePath(std::string(TV_BINARY_DIR) + "/lib/libRVMI32C.so");
    c.form->Broker().HostObject = c.services->HostObject();
    // If Initialize returns false, the benchmark aborts before any timing.
    if (!c.form->Initialize(tv::VarArrayOf({"admin", "DEMO", "DEMO", 0, std::string()})))
        throw std::runtime_error("the window did not start");
    // Shows the window and processes pending events once, so startup work is done before the first
    // batch is timed.
    c.form->Show();
    QApplication::processEvents();
}

// openDb supplies a fresh storage for each direct pass, and transactionManager supplies the object
// DirectLoop drives. The one window opened here serves all rounds.
void Compare(const char* title, int rounds, const std::function<std::unique_ptr<tv::Storage>()>& openDb,
             const std::function<Variant()>& transactionManager) {
    Client client;
    OpenWindow(client);
    // Starts from large values so the first round always replaces them; main guarantees at least
    // one round.
    Timing bestWindow{1e9, 1e9}, bestDirect{1e9, 1e9};
    for (int r = 0; r < rounds; ++r) {
        Timing window{}, direct{};
        // Cancelling follows approving within each round, window before loop each time. A round's
        // totals are the sum of both kinds.
        for (const auto& [kind, action] : {std::pair<int, const char*>{tv::TfrmDouble::kApprove, "DO"},
                                           {tv::TfrmDouble::kCancelApproval, "UNDO"}}) {
            const Timing w = WindowBatch(*client.form, kind);
            Timing d;
            {
                // Opens a new storage per pass on DEMO. It is released at the end of the block,
                // before the next window batch runs.
                auto db = openDb();
                db->OpenCompany("DEMO");
                d = DirectLoop(*db, transactionManager, action);
            }
            std::printf("%s round %d %-4s window %.3fs cpu %.3fs wall   direct %.3fs cpu %.3fs wall\n", title, r + 1,
                        action, w.cpu, w.wall, d.cpu, d.wall);
            window.cpu += w.cpu;
            window.wall += w.wall;
            direct.cpu += d.cpu;
            direct.wall += d.wall;
        }
        // Each minimum is taken on its own, so the best cpu and the best wall can come from
        // different rounds. For example, window 2.4 s and direct 1.2 s cpu give ratio=2.000.
        bestWindow.cpu = std::min(bestWindow.cpu, window.cpu);
        bestWindow.wall = std::min(bestWindow.wall, window.wall);
        bestDirect.cpu = std::min(bestDirect.cpu, direct.cpu);
        bestDirect.wall = std::min(bestDirect.wall, direct.wall);
    }
    std::printf("%s: %d documents approved and cancelled, best of %d rounds\n", title, kDocuments, rounds);
    std::printf("  window  %.3fs cpu %.3fs wall\n  direct  %.3fs cpu %.3fs wall\n", bestWindow.cpu, bestWindow.wall,
                bestDirect.cpu, bestDirect.wall);
    // The cpu ratio covers this thread only. With hubsrvd, the server's work runs in another
    // process and shows only in ratio_wall.
    std::printf("  ratio=%.3f (thread cpu)  ratio_wall=%.3f\n", bestWindow.cpu / bestDirect.cpu,
                bestWindow.wall / bestDirect.wall);
}

// The same through hubsrvd on a PostgreSQL database of its own: the window logs in with the
// host's session, the loop with its own session on the transaction manager.
void RemotePostgres(const fs::path& dir, const std::string& clusterDsn, int rounds) {
    // A random suffix keeps the scratch database apart from other runs.
    std::random_device rd;
    const std::string name = "tvb_approval_" + std::to_string(rd());
    const std::string dsn = clusterDsn + " dbname=" + name;
    tv::PostgresStorage::ExecMaintenance(clusterDsn, "CREATE DATABASE " + name);
    pid_t pid = 0;
    // Runs on both success and failure. It stops the server child and waits for it, removes the
    // session variables, then drops the database (forcing off open sessions) and the two roles
    // named after it. Errors are ignored so the exception in flight is kept.
    const auto cleanup = [&] {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        unsetenv("TV_SESSION_USER");
        unsetenv("TV_SESSION_TOKEN");
        try {
            tv::PostgresStorage::ExecMaintenance(clusterDsn, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
            tv::PostgresStorage::ExecMaintenance(clusterDsn, "DROP ROLE IF EXISTS " + name + "_writer, " + name + "_reader");
        } catch (const std::exception&) {
        }
    };
    try {
        BuildInstallation(tv::PostgresStorage::Open(dsn));
        const fs::path config = dir / "VeltraneS-pg.ini", portFile = dir / "port";
        Write(config, "[DBE Setting]\nMainDBType=POSTGRESQL\nMainConnectString=" + dsn +
                          "\n[Network]\nListenAddress=127.0.0.2\nThreads=2\nCallsPerSecond=0\nLogFile=" +
                          (dir / "hubsrvd.log").string() + "\n");
        setenv("TV_SERVER_INI", config.c_str(), 1);
        // In the child, execl replaces the process with hubsrvd. The port is not fixed here: it is
        // read back from the port file below.
        pid = fork();
        if (pid == 0) {
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", config.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without running the parent's exit handlers
            // or flushing its copied stdio buffers.
            _exit(127);
        }
        int port = 0;
        // Waits up to 200 × 50 ms = 10 s for the port file to appear.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(portFile) >> port;
        // A missing, empty or unreadable file leaves port at 0 and aborts here.
        if (port <= 0) throw std::runtime_error("hubsrvd did not start");
        // Overwrites the client settings that registry.ini points at, so the window opened in
        // Compare connects to this server's port.
        Write(dir / "client" / "VeltraneC.ini",
              "[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=" + std::to_string(port) + "\r\n");
        // Each call opens a new connection to the given server class, using the password whose
        // hash BuildInstallation stored.
        const auto login = [port](const char* server) {
            auto c = std::make_shared<tv::TSocketConnection>(nullptr);
            c->SetAddress("127.0.0.2");
            c->SetPort(port);
            c->SetServerName(server);
            c->SetUserName("admin");
            c->SetPassword("bench-admin");
            c->SetConnected(true);
            return c;
        };
        auto host = login("HubSrv1.Class1");
        setenv("TV_SESSION_USER", "admin", 1);
        // The host's issued token goes into the environment before Compare opens the window;
        // cleanup removes it again.
        setenv("TV_SESSION_TOKEN", host->IssuedToken().c_str(), 1);
        // Declared outside the factory so the connection behind the returned AppServer stays alive
        // while DirectLoop uses it. Each factory call replaces it with a new login.
        std::shared_ptr<tv::TSocketConnection> txnSession;
        Compare("hubsrvd, PostgreSQL", rounds, [&] { return tv::PostgresStorage::Open(dsn); },
                [&] {
                    txnSession = login("TxnCoordC.Class1");
                    return txnSession->AppServer();
                });
    } catch (...) {
        // Cleans up, then rethrows so main still reports the error and exits with 1.
        cleanup();
        throw;
    }
    cleanup();
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already set (overwrite flag 0), so the window
    // needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Defaults to 3 rounds; a zero, negative or non-numeric argument gives 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication app(argc, argv);
    std::random_device rd;
    // A random run directory for data, settings and client files. It is removed at the end unless
    // TV_BENCH_KEEP is set.
    const fs::path dir = fs::temp_directory_path() / ("tv-bench-approval-" + std::to_string(rd()));
    int rc = 0;
    try {
        const fs::path data = dir / "data", client = dir / "client";
        BuildInstallation(tv::SqliteStorage::Open(data));
        Write(dir / "VeltraneS.ini", "[DBE Setting]\nMainDBType=SQLITE\nDataDir=" + data.string() + "\n");
        // Client settings with CRLF line ends. RemotePostgres later rewrites this file with
        // hubsrvd's address.
        Write(client / "VeltraneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
        // The ClientPath value names the client directory above, with a trailing slash.
        Write(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + client.string() + "/\n");
        // These variables are set before Compare creates the window and the automation objects.
        setenv("TV_SERVER_INI", (dir / "VeltraneS.ini").c_str(), 1);
        setenv("TV_DATA_DIR", data.c_str(), 1);
        setenv("TV_REGISTRY", (dir / "registry.ini").c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
        // Class registration comes before OpenWindow, which builds the form and its controls.
        tv::RegisterDataComponentClasses();
        tv::RegisterDbCtrlClasses();
        tv::RegisterGridClasses();
        tv::RegisterControlClasses();

        // In-process run: the window and the loop work on the same SQLite data, the loop through
        // an automation object created on each DirectLoop call.
        Compare("in-process, SQLite", rounds, [&] { return tv::SqliteStorage::Open(data); },
                [] { return Variant(tv::CreateOleObject("TxnCoordC.Class1")); });
        // The hubsrvd comparison runs only when a DSN is given and the build supplies a hubsrvd
        // path.
        if (const char* pg = std::getenv("TV_PG_TEST_DSN"); pg && *pg && *TV_HUBSRVD) RemotePostgres(dir, pg, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_approval: %s\n", e.what());
        rc = 1;
    }
    // remove_all with an error code does not throw, so a cleanup failure leaves the exit code
    // unchanged.
    std::error_code ec;
    if (getenv("TV_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", dir.c_str());
    else fs::remove_all(dir, ec);
    return rc;
}
