// Opening the meter history chart of one equipment with ten years of daily approved readings
// (3,650 documents) against the query of those readings alone, both through the host's counter
// service on one SQLite installation in this process. Rounds alternate the two, so both see the
// same caches; the best of each counts and the spread says how steady the machine was.
//
//   build/bin/bench_meterhistory [rounds]     prints both times, the spread and "ratio=<chart/query>"
//
// Opening means what the user waits for, as the program does it: the readings read (the
// equipment, its readings and the calendar) while the window is made from its resource, the
// chart built, and the window shown until its lines have been painted once.
// BENCH_PHASES=1 adds a line per round with a reading alone and a repaint, not counted;
// BENCH_PNG=<file> saves the last chart drawn.

#include <QApplication>
#include <QChartView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "meterhistory/MeterHistoryCF.h"
#include "meterhistory/MeterHistoryLoad.h"
#include "meterhistory/MeterPlot.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"
#include "services/HostServices.h"
#include "storage/SqliteStorage.h"

namespace fs = std::filesystem;
using tv::Variant;

namespace {

constexpr int kDays = 3650;
constexpr const char* kEquipment = "EQ-900";
constexpr const char* kFirst = "20150101";
constexpr const char* kLast = "20241229";  // the 3,650th day

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QApplication app(argc, argv);
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("tv-bench-meterhistory-" + std::to_string(rd()));
    int rc = 0;
    try {
        const fs::path data = dir / "data", client = dir / "client";
        {
            auto db = tv::SqliteStorage::Open(data);
            tv::LoadDemoData(*db);
            db->OpenCompany("DEMO");
            {
                tv::CodePageScope utf8(*db, tv::kUtf8CodePage);  // logins are enabled by a stored hash
                db->Exec("UPDATE KLBMA SET MA005 = ? WHERE MA001 = 'admin'", {Variant(tv::HashPassword("bench-admin", 1000))});
            }
            // A week of gaps spread over the years, so the chart breaks its lines a few times.
            tv::AddDemoMeterHistory(*db, kEquipment, kFirst, kDays, {400, 401, 1500, 2600, 2601, 2602, 3300}, 8, 100000);
        }
        Write(dir / "VeltraneS.ini", "[DBE Setting]\nMainDBType=SQLITE\nDataDir=" + data.string() + "\n");
        Write(client / "VeltraneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
        Write(dir / "registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + client.string() + "/\n");
        setenv("TV_SERVER_INI", (dir / "VeltraneS.ini").c_str(), 1);
        setenv("TV_DATA_DIR", data.c_str(), 1);
        setenv("TV_REGISTRY", (dir / "registry.ini").c_str(), 1);
        setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);

        tv::THostServices services("admin", "DEMO");
        const Variant counter = services.Counter();
        const tv::TMeterHistoryQuery query = [counter](const std::string& sql, const std::string& columns) {
            return counter.Call("GETCOUNTER", {Variant("SimpleSQL"),
                                               Variant::ArrayOf({Variant(sql), Variant(columns), Variant("DEMO"), Variant("N")}),
                                               Variant::ArrayOf({Variant("DEMO"), Variant("DEMO")})});
        };
        const std::string readings = tv::MeterReadingsSql(kEquipment, kFirst, kLast);

        std::vector<double> queryTimes, chartTimes;
        int rows = 0, points = 0;
        for (int r = 0; r <= rounds; ++r) {  // round 0 warms up and is not counted
            auto t0 = std::chrono::steady_clock::now();
            const Variant answer = query(readings, tv::kMeterReadingColumns);
            const double q = Seconds(std::chrono::steady_clock::now() - t0);
            rows = answer.IsArray() ? answer.ElementCount() : 0;

            t0 = std::chrono::steady_clock::now();
            tv::TMeterHistoryLoad load(query, kEquipment, kFirst, kLast);  // as the program starts it
            auto* w = tv::Construct<tv::TfrmMeterHistory>(nullptr);
            w->Query = query;
            w->OpenWhenShown(load);
            w->Show();
            // Until the window, the chart and its lines are on the screen.
            while (!w->Plot() || w->Plot()->Paints() == 0 || !w->View()->isVisible()) {
                QApplication::processEvents();
                if (Seconds(std::chrono::steady_clock::now() - t0) > 10) throw std::runtime_error("the chart was not drawn");
            }
            const double c = Seconds(std::chrono::steady_clock::now() - t0);
            if (std::getenv("BENCH_PHASES")) {
                // Where the chart's time goes, phase by phase (not counted).
                auto t = std::chrono::steady_clock::now();
                tv::TMeterHistory h;
                tv::LoadMeterHistory(query, kEquipment, kFirst, kLast, h);
                const double load1 = Seconds(std::chrono::steady_clock::now() - t);
                t = std::chrono::steady_clock::now();
                (void)w->View()->grab();
                std::fprintf(stderr, "  round %d: query %.4f  chart %.4f  reading alone %.4f  repaint %.4f\n", r, q, c, load1,
                             Seconds(std::chrono::steady_clock::now() - t));
            }
            points = static_cast<int>(w->History().points.size());
            if (const char* png = std::getenv("BENCH_PNG"); png && r == rounds) w->ExportPng(png);
            tv::Free(w);
            QApplication::processEvents();
            if (r == 0) continue;
            queryTimes.push_back(q);
            chartTimes.push_back(c);
        }
        if (rows != points || rows < kDays - 10) throw std::runtime_error("the chart and the query disagree");
        auto report = [](const char* name, std::vector<double> t) {
            std::sort(t.begin(), t.end());
            std::printf("  %-6s best %.4fs  median %.4fs  spread %.1f%%\n", name, t.front(), t[t.size() / 2],
                        100.0 * (t.back() - t.front()) / t.front());
            return t.front();
        };
        std::printf("meter history of %d readings, best of %d interleaved rounds\n", rows, rounds);
        const double q = report("query", queryTimes), c = report("chart", chartTimes);
        std::printf("  ratio=%.3f (chart opened / query alone; target <= 1.5)\n", c / q);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_meterhistory: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}
