// 65,535 rows x 20 fields (texts with Chinese characters, integers, floats with formats) through
// the data module's grid export to .xls, and the same cells written with libxlsxwriter as .xlsx
// (constant-memory mode), in the same run: prints both times and the ratio (target: ours within
// 1.0x). Then 500,000 rows through the data module's .xlsx path with the peak memory it adds.
// Times are wall-clock (the file writes included), best of 3.

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "data/SingleCD.h"
#include "export/ExportServices.h"
#include "export/XlsxExport.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "session/Brokers.h"

namespace fs = std::filesystem;
using namespace tv;

namespace {

// Points TV_REGISTRY at a temporary registry.ini whose ClientPath is a temporary client directory,
// installs TAnswers as the export services, and wires a TdmSingle to a TBrokers with a fixed
// export clock. The fixed clock keeps the output file names predictable. 65,535 rows are exported
// through ExportGridToExcel and written directly with libxlsxwriter, with the best of 3 wall-clock
// times kept for each. 500,000 rows then go through the .xlsx path while the peak resident size is
// recorded, and the directory is removed at the end.
constexpr int kRows = 65535;
constexpr int kBigRows = 500000;

// The monotonic clock measures elapsed time, so file writes are included.
double Seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A line of /proc/self/status in KB ("VmRSS:", "VmHWM:").
long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::atol(line + std::strlen(key));
    std::fclose(f);
    return kb;
}

// Starts a new peak: the high-water mark becomes the current resident size.
void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size.
        std::fputs("5", f);
        std::fclose(f);
    }
}

class TAnswers : public IExportServices {
public:
    std::unique_ptr<IExportProgress> ShowProgress(const std::string&, int, int, int) override {
        struct P : IExportProgress {
            void SetRange(int, int) override {}
            void Step() override {}
        };
        return std::make_unique<P>();
    }
    // Only prompts that mention ".xlsx" get a yes; every other question is answered no.
    bool AskYesNo(const std::string& text, int) override { return text.find(".xlsx") != std::string::npos; }
    bool OpenDocument(const std::string&) override { return true; }
};

TFieldDefs Defs() {
    TFieldDefs d;
    for (int i = 0; i < 8; ++i) d.Add("T" + std::to_string(i), ftString, 40);
    for (int i = 0; i < 6; ++i) d.Add("I" + std::to_string(i), ftInteger);
    for (int i = 0; i < 6; ++i) d.Add("F" + std::to_string(i), ftFloat);
    return d;
}

// Each cell's UTF-8 text is converted to code page 936. For example, r = 2, c = 3 gives number 17,
// that is "设备17号注塑机".
std::string Text(int r, int c) { return FromUtf8("设备" + std::to_string(r * 7 + c) + "号注塑机", 936); }

std::string Packet(int rows) {
    TPacketWriter w(Defs());
    for (int r = 0; r < rows; ++r) {
        w.BeginRow();
        for (int c = 0; c < 8; ++c) w.Set(c, Variant(Text(r, c)));
        for (int c = 0; c < 6; ++c) w.Set(8 + c, Variant(r * 3 + c));
        // 1.25 and c / 8 are exact binary fractions. For example, r = 2, c = 3 gives 2.875.
        for (int c = 0; c < 6; ++c) w.Set(14 + c, Variant(r * 1.25 + c / 8.0));
        w.EndRow();
    }
    return w.Finish(true);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("bench-export-" + std::to_string(getpid()));
    fs::create_directories(dir / "client");
    {
        FILE* f = std::fopen((dir / "registry.ini").c_str(), "w");
        std::fprintf(f, "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=%s\n", (dir / "client").c_str());
        std::fclose(f);
    }
    setenv("TV_REGISTRY", (dir / "registry.ini").c_str(), 1);
    TAnswers answers;
    SetExportServices(&answers);
    auto* dm = Construct<TdmSingle>(nullptr);
    auto* broker = Construct<TBrokers>(dm);
    broker->ProgramID = "BENCH";
    broker->UserID = "DS";
    dm->Brokers = broker;
    // The output name read back below, BENCH_20261213000000, combines ProgramID and this date, and
    // the file sits in a DS directory that matches UserID.
    dm->ExportClock = [] { return EncodeDate(2026, 12, 13); };

    TClientDataSet cds;
    cds.SetData(Variant::FromBytes(Packet(kRows)));

    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
        double t0 = Seconds();
        // Every run writes the same file name, replacing the previous one.
        dm->ExportGridToExcel(&cds, &cds);
        ours = std::min(ours, Seconds() - t0);

        // The same cells with libxlsxwriter, texts converted the same way.
        t0 = Seconds();
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt((dir / "direct.xlsx").c_str(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "BENCH");
        for (int c = 0; c < 20; ++c)
            worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), cds.Fields()[c].FieldName().c_str(), nullptr);
        for (int r = 0; r < kRows; ++r) {
            // Cells go to row r + 1, below the header in row 0. Constant-memory mode needs rows
            // written in ascending order.
            cds.ReadRecord(r + 1, [&] {
                for (int c = 0; c < 20; ++c) {
                    TField& f = cds.Fields()[c];
                    if (c < 8)
                        worksheet_write_string(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                                               ToUtf8(f.DisplayText(), 936).c_str(), nullptr);
                    else
                        worksheet_write_number(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                                               f.AsFloat(), nullptr);
                }
            });
        }
        workbook_close(wb);
        theirs = std::min(theirs, Seconds() - t0);
    }
    std::printf("xls  %d rows x 20 fields through the data module: %.3f s (%ld KB file)\n", kRows, ours,
                static_cast<long>(fs::file_size(dir / "client" / "c_data" / "DS" / "BENCH_20261213000000.xls") / 1024));
    std::printf("xlsx %d rows x 20 fields with libxlsxwriter alone: %.3f s\n", kRows, theirs);
    std::printf("ratio ours / libxlsxwriter: %.2fx (target <= 1.0x)\n", ours / theirs);

    cds.Close();
    cds.SetData(Variant::FromBytes(Packet(kBigRows)));
    // Returning freed heap to the system, and then resetting the peak, bases both readings on the
    // loaded data set alone.
    malloc_trim(0);
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    const double t0 = Seconds();
    dm->ExportGridToExcel(&cds, &cds);  // beyond the limit: the .xlsx offer is taken
    const double big = Seconds() - t0;
    const long peak = StatusKb("VmHWM:");
    std::printf(
        "xlsx %d rows x 20 fields through the data module: %.3f s (%ld KB file)\n", kBigRows, big,
        static_cast<long>(fs::file_size(dir / "client" / "c_data" / "DS" / "BENCH_20261213000000.xlsx") / 1024));
    // The printed difference is the extra resident memory at the export's peak.
    std::printf("     resident before %ld KB (the loaded data set), peak during the export %ld KB: %+ld KB\n", before,
                peak, peak - before);
    Free(dm);
    // The services pointer is cleared before answers goes out of scope.
    SetExportServices(nullptr);
    fs::remove_all(dir);
    return 0;
}
