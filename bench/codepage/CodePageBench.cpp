// Round trip of a 10 MB GB text to UTF-16 and back: our conversion layer against bare iconv
// into buffers allocated once. Prints "ratio=<ours/raw>" from interleaved best-of-N timings
// after the Google Benchmark runs, measured in thread CPU time.

#include "platform/text/CodePage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <time.h>

namespace {

// Builds a roughly 10 MB CP936 text once, then times a round trip to UTF-16 and back two ways:
// through tv::MultiByteToWide and tv::WideToMultiByte, and through two raw iconv handles that
// write into buffers RawIconv allocates once. Google Benchmark runs both cases first. main then
// checks that each path reproduces the text byte for byte, and alternates the two for 15 rounds of
// thread CPU time, keeping each side's minimum. kWide names the native-endian UTF-16 encoding, so
// iconv's wide bytes have the same layout as char16_t in memory.
constexpr const char* kWide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Mixed Chinese and ASCII, about the shape of document remarks and captions.
const std::string& GbText()
{
    // A function-local static built by a lambda is initialised only on the first call. That first
    // call pays the whole build cost, which is why main calls GbText before any timing.
    static const std::string text = [] {
        const std::u16string phrases[] = {
            u"设备运行量", u"本期运行量", u"累计运行量", u"单据日期", u"审核码", u"备注：定期保养",
            u"部门编号", u"录入人员", u"前置单据项次", u"计量单位", u"截止时间", u"电子签核状态",
        };
        const std::string wordsAscii[] = {"RVMI32 ", "TK001=", "0042 ", "2024/02/29 ", "OK; ", "qty 12.5 "};
        std::string out;
        // The loop stops after the first append that reaches 10 MiB, so the text overshoots
        // slightly. One iteration appends at most about 25 bytes (12 phrase bytes, 11 ASCII,
        // CRLF), which the 64 spare bytes cover.
        out.reserve(10 * 1024 * 1024 + 64);
        std::size_t k = 0;
        while (out.size() < 10 * 1024 * 1024) {
            out += tv::WideToMultiByte(phrases[k % std::size(phrases)], tv::CP_GB);
            // Because 7 mod 6 is 1, (k * 7) % 6 equals k % 6. For example, k = 5 pairs phrase 5
            // with "qty 12.5 ", and the phrase/word pattern repeats every 12 iterations.
            out += wordsAscii[(k * 7) % std::size(wordsAscii)];
            // A CRLF follows every fifth phrase, at k = 4, 9, 14, and so on.
            if (k % 5 == 4) out += "\r\n";
            ++k;
        }
        return out;
    }();
    return text;
}

class RawIconv {
public:
    // Each CP936 byte becomes at most 2 UTF-16 bytes (an ASCII byte becomes 2, a two-byte
    // character becomes 2), so twice the text size holds the wide form. The same size is ample for
    // the way back.
    RawIconv()
        : toWide_(iconv_open(kWide, "CP936")), fromWide_(iconv_open("CP936", kWide)),
          wide_(GbText().size() * 2, '\0'), back_(GbText().size() * 2, '\0')
    {
        if (toWide_ == reinterpret_cast<iconv_t>(-1) || fromWide_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open failed");
    }
    ~RawIconv()
    {
        iconv_close(toWide_);
        iconv_close(fromWide_);
    }

    std::size_t RoundTrip()
    {
        const std::string& text = GbText();
        // POSIX iconv takes a non-const char** for its input, but it only reads the bytes it
        // points to.
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* out = wide_.data();
        std::size_t outLeft = wide_.size();
        iconv(toWide_, &in, &inLeft, &out, &outLeft);
        // The number of bytes written is how far outLeft fell from the buffer size.
        const std::size_t wideBytes = wide_.size() - outLeft;

        in = wide_.data();
        inLeft = wideBytes;
        out = back_.data();
        outLeft = back_.size();
        iconv(fromWide_, &in, &inLeft, &out, &outLeft);
        // This byte count is what Matches checks against the source length.
        return back_.size() - outLeft;
    }

    bool Matches(std::size_t bytes) const
    {
        return bytes == GbText().size() && std::memcmp(back_.data(), GbText().data(), bytes) == 0;
    }

private:
    iconv_t toWide_;
    iconv_t fromWide_;
    std::string wide_;
    std::string back_;
};

std::size_t OurRoundTrip()
{
    // Each call allocates new strings, unlike RawIconv's reused buffers, so the ratio includes
    // that allocation.
    const std::u16string wide = tv::MultiByteToWide(GbText(), tv::CP_GB);
    const std::string back = tv::WideToMultiByte(wide, tv::CP_GB);
    return back.size();
}

void BM_OurRoundTrip(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(OurRoundTrip());
    // Throughput is counted in CP936 source bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GbText().size()));
}
BENCHMARK(BM_OurRoundTrip)->Unit(benchmark::kMillisecond);

void BM_RawIconvRoundTrip(benchmark::State& state)
{
    // Constructing RawIconv here keeps iconv_open and the buffer allocation out of the timed loop.
    RawIconv raw;
    for (auto _ : state) benchmark::DoNotOptimize(raw.RoundTrip());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GbText().size()));
}
BENCHMARK(BM_RawIconvRoundTrip)->Unit(benchmark::kMillisecond);

// Thread CPU time: the build machine is shared, and wall time would mostly measure the others.
template <typename F>
double Seconds(F&& f)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond difference can be negative. Adding it to the seconds handles the borrow: 1.9
    // s to 2.1 s gives 1 + (-0.8) = 0.2 s.
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GbText();  // build the text outside every timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved best-of-N, so that both sides see the same machine load.
    RawIconv raw;
    // Both paths must reproduce the text exactly before any timing counts.
    if (!raw.Matches(raw.RoundTrip()) || tv::WideToMultiByte(tv::MultiByteToWide(GbText(), tv::CP_GB), tv::CP_GB) != GbText()) {
        std::fprintf(stderr, "round trip lost data\n");
        return 1;
    }
    constexpr int kRounds = 15;
    double ours = 1e30, bare = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        // Both sides run once per round, so a load spike affects both within the same round.
        ours = std::min(ours, Seconds([] { benchmark::DoNotOptimize(OurRoundTrip()); }));
        bare = std::min(bare, Seconds([&raw] { benchmark::DoNotOptimize(raw.RoundTrip()); }));
    }
    std::printf("text=%zu bytes ours=%.2f ms raw=%.2f ms ratio=%.3f\n", GbText().size(), ours * 1e3, bare * 1e3,
                ours / bare);
    return 0;
}
