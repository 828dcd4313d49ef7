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
#include <time.h>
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
#include "storage/SqliteStorage.h"

namespace tv {

// The master/detail window over the program's data module, without the program's pages.
class TfrmBenchApproval : public TfrmDouble {
public:
    explicit TfrmBenchApproval(TComponent* owner) : TfrmDouble(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info =
            ClassBuilder<TfrmBenchApproval>("TfrmBenchApproval", &TfrmDouble::StaticClass()).Creatable().Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override { return &TdmRVMI32::StaticClass(); }
};

}  // namespace tv

namespace {

namespace fs = std::filesystem;
using tv::Variant;

constexpr int kDocuments = 1000;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Number(char set, int i) {
    char no[16];
    std::snprintf(no, sizeof no, "2025%c%06d", set, i);
    return no;
}

// The demo installation plus 2 x 1,000 documents ("A" for the window, "B" for the loop), each
// on equipment of its own.
void BuildInstallation(const fs::path& dir) {
    auto db = tv::SqliteStorage::Open(dir);
    tv::LoadDemoData(*db);
    db->OpenCompany("DEMO");
    tv::CodePageScope utf8(*db, tv::kUtf8CodePage);
    // Logins are enabled by a stored hash.
    db->Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = 'admin'", {Variant(tv::HashPassword("bench-admin", 1000))});
    std::vector<tv::SqlParams> equipment, headers, lines;
    for (char set : {'A', 'B'})
        for (int i = 1; i <= kDocuments; ++i) {
            const std::string no = Number(set, i), eq = "EQB-" + no.substr(4);
            equipment.push_back({Variant(eq)});
            headers.push_back({Variant(no)});
            lines.push_back({Variant(no), Variant(eq)});
        }
    tv::Transaction tx(*db);
    db->ExecMany("INSERT INTO EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ020, MJ021, MJ022, MJ023) VALUES"
                 " ('P1', ?, 'bench', 'C01', 'D01', 8, 'HR', 0, '')",
                 equipment);
    db->ExecMany("INSERT INTO EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                 " CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20250101', 'N', '', 0, 0, 'N', 'E001',"
                 " '20250101', 'DEMO', 'admin', 'ADMIN', '20250101', 1)",
                 headers);
    db->ExecMany("INSERT INTO EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                 " TL014, TL027, COMPANY, CREATOR, FLAG) VALUES ('R501', ?, '0001', ?, 'bench', '', '20250101080000000',"
                 " 5, 0, 5, 'HR', 'N', 'D01', 'DEMO', 'admin', 1)",
                 lines);
    tx.Commit();
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct Timing {
    double cpu = 0, wall = 0;
};

// The transaction manager called directly: one object, one request per document, as the
// window builds it.
Timing DirectLoop(const fs::path& dir, const char* action) {
    auto db = tv::SqliteStorage::Open(dir);
    db->OpenCompany("DEMO");
    std::vector<std::pair<std::string, int>> documents;
    for (const auto& row :
         db->Query("SELECT TK002, FLAG FROM EQTTK WHERE TK002 LIKE '2025B%' ORDER BY TK002").rows)
        documents.emplace_back(tv::VarToStr(row[0]), row[1].AsInteger());
    db.reset();
    const Variant pair = Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")});
    const double c0 = ThreadSeconds(), w0 = WallSeconds();
    Variant txn(tv::CreateOleObject("TxnCoordC.Class1"));
    for (const auto& [number, flag] : documents) {
        const Variant p = Variant::ArrayOf({Variant(std::string()), Variant("N"), Variant(action), Variant("R501"),
                                            Variant(number), Variant(static_cast<long long>(flag)), Variant(std::string()),
                                            Variant("20250101"), Variant("RVMI32")});
        const Variant request = Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), Variant("admin"),
                                                  Variant(std::string()), p, Variant("936"), Variant("936"),
                                                  Variant(false), Variant()});
        if (!txn.Call("DoIt2", {request, pair}).AsBoolean())
            throw std::runtime_error("direct " + std::string(action) + " refused " + number + ": " +
                                     tv::VarToStr(txn.Get("ErrorDescript")));
        txn.Call("CloseCOM");
    }
    return {ThreadSeconds() - c0, WallSeconds() - w0};
}

Timing WindowBatch(tv::TfrmBenchApproval& form, int kind) {
    form.RunQuery(*form.DoubleModule()->cdsMain, "EQTTK.TK002 LIKE '2025A%'", "TK001,TK002");
    form.ApplyRights();
    if (!form.DoubleModule()->cdsMain->Active() || form.DoubleModule()->cdsMain->IsEmpty())
        throw std::runtime_error("the window shows no documents (server " +
                                 std::string(form.DoubleModule()->AppServer.IsObject() ? "connected" : "not connected") +
                                 ", " + std::to_string(form.DoubleModule()->cdsMain->Active()) + ")");
    // The user scrolled to the end: every document is in the list.
    form.DoubleModule()->cdsMain->FetchAll();
    form.miBBSelectAllClick(nullptr);
    if (form.gdHead->SelectedList().size() != static_cast<std::size_t>(kDocuments))
        throw std::runtime_error("selected " + std::to_string(form.gdHead->SelectedList().size()) + " documents");
    const double c0 = ThreadSeconds(), w0 = WallSeconds();
    const auto counts = form.BatchApproval(kind);
    const Timing t{ThreadSeconds() - c0, WallSeconds() - w0};
    if (counts.done != kDocuments)
        throw std::runtime_error("the window did " + std::to_string(counts.done) + " of " + std::to_string(counts.total) +
                                 ": " + counts.summary);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication app(argc, argv);
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("tv-bench-approval-" + std::to_string(rd()));
    int rc = 0;
    try {
        const fs::path data = dir / "data", client = dir / "client";
        BuildInstallation(data);
        Write(dir / "VeltraneS.ini", "[DBE Setting]\nMainDBType=SQLITE\nDataDir=" + data.string() + "\n");
        Write(client / "VeltraneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
        Write(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + client.string() + "/\n");
        setenv("TV_SERVER_INI", (dir / "VeltraneS.ini").c_str(), 1);
        setenv("TV_DATA_DIR", data.c_str(), 1);
        setenv("TV_REGISTRY", (dir / "registry.ini").c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
        tv::RegisterDataComponentClasses();
        tv::RegisterDbCtrlClasses();
        tv::RegisterGridClasses();
        tv::RegisterControlClasses();

        tv::THostServices services("admin", "DEMO");
        auto* form = tv::Construct<tv::TfrmBenchApproval>(nullptr);
        form->SetModulePath(std::string(TV_BINARY_DIR) + "/lib/libRVMI32C.so");
        form->Broker().HostObject = services.HostObject();
        if (!form->Initialize(tv::VarArrayOf({"admin", "DEMO", "DEMO", 0, std::string()})))
            throw std::runtime_error("the window did not start");
        form->Show();
        QApplication::processEvents();

        Timing bestWindow{1e9, 1e9}, bestDirect{1e9, 1e9};
        for (int r = 0; r < rounds; ++r) {
            Timing window{}, direct{};
            for (const auto& [kind, action] : {std::pair<int, const char*>{tv::TfrmDouble::kApprove, "DO"},
                                               {tv::TfrmDouble::kCancelApproval, "UNDO"}}) {
                const Timing w = WindowBatch(*form, kind);
                const Timing d = DirectLoop(data, action);
                std::printf("round %d %-4s window %.3fs cpu %.3fs wall   direct %.3fs cpu %.3fs wall\n", r + 1, action,
                            w.cpu, w.wall, d.cpu, d.wall);
                window.cpu += w.cpu;
                window.wall += w.wall;
                direct.cpu += d.cpu;
                direct.wall += d.wall;
            }
            bestWindow.cpu = std::min(bestWindow.cpu, window.cpu);
            bestWindow.wall = std::min(bestWindow.wall, window.wall);
            bestDirect.cpu = std::min(bestDirect.cpu, direct.cpu);
            bestDirect.wall = std::min(bestDirect.wall, direct.wall);
        }
        std::printf("%d documents approved and cancelled, best of %d rounds\n", kDocuments, rounds);
        std::printf("window  %.3fs cpu %.3fs wall\ndirect  %.3fs cpu %.3fs wall\n", bestWindow.cpu, bestWindow.wall,
                    bestDirect.cpu, bestDirect.wall);
        std::printf("ratio=%.3f (thread cpu)  ratio_wall=%.3f\n", bestWindow.cpu / bestDirect.cpu,
                    bestWindow.wall / bestDirect.wall);
        tv::Free(form);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_approval: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    if (getenv("TV_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", dir.c_str());
    else fs::remove_all(dir, ec);
    return rc;
}
