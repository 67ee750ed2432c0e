// The fills through the banked window of the virtual PC against memset of
// the same bytes, in the same run. Each pair prints its ratio at the end:
// gcls (both pages) against one memset of 614,400 bytes, a full-row hline
// and a 305 x 305 rectfill per pixel against memset of the same rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "display/display.h"
#include "host/headless.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"

using namespace bootshow;

namespace {

std::unique_ptr<host::HeadlessHost> vhost;

void boot() {
    vhost = std::make_unique<host::HeadlessHost>();
    vpc::reset(vpc::Profile{}, vhost.get());
    video = VideoState{};
    vesainit(kVesaMode);
}

uint8_t* vram() { return vpc::machine.vram.data(); }

// The C library's memset, called as the virtual PC calls it (not expanded inline).
void* (*volatile libmemset)(void*, int, size_t) = std::memset;

void BM_memset_614400(benchmark::State& state) {
    boot();
    int c = 0;
    for (auto _ : state) {
        c = (c + 1) & 0xFF;
        libmemset(vram(), c, 614400);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 614400);
}

// The same bytes as 960 memsets of one scanline each: the least that any
// fill drawn row by row can cost.
void BM_memset_614400_by_rows(benchmark::State& state) {
    boot();
    int c = 0;
    for (auto _ : state) {
        c = (c + 1) & 0xFF;
        for (int y = 0; y < 960; y++) libmemset(vram() + y * 640, c, 640);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 614400);
}

void BM_gcls(benchmark::State& state) {
    boot();
    int16_t c = 0;
    for (auto _ : state) {
        c = int16_t((c + 1) & 0xFF);
        gcls(c);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 614400);
    state.counters["retraces"] = double(vpc::machine.retraces) / double(state.iterations());
}

// gcls without its showpage: the two page fills alone.
void BM_gcls_fills_only(benchmark::State& state) {
    boot();
    int16_t c = 0;
    for (auto _ : state) {
        c = int16_t((c + 1) & 0xFF);
        setdrawpage(1);
        rectfill(0, 0, 639, 479, c);
        setdrawpage(0);
        rectfill(0, 0, 639, 479, c);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 614400);
}

void BM_memset_row(benchmark::State& state) {
    boot();
    int y = 0, c = 0;
    for (auto _ : state) {
        c = (c + 1) & 0xFF;
        libmemset(vram() + y * 640, c, 640);
        benchmark::ClobberMemory();
        y = y == 479 ? 0 : y + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640);
}

void BM_hline_row(benchmark::State& state) {
    boot();
    int16_t y = 0, c = 0;
    for (auto _ : state) {
        c = int16_t((c + 1) & 0xFF);
        hline(0, 639, y, c);
        y = int16_t(y == 479 ? 0 : y + 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640);
}

void BM_memset_305_square(benchmark::State& state) {
    boot();
    int c = 0;
    for (auto _ : state) {
        c = (c + 1) & 0xFF;
        for (int y = 88; y <= 392; y++) libmemset(vram() + y * 640 + 168, c, 305);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 305 * 305);
}

void BM_rectfill_305_square(benchmark::State& state) {
    boot();
    int16_t c = 0;
    for (auto _ : state) {
        c = int16_t((c + 1) & 0xFF);
        rectfill(168, 88, 472, 392, c);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 305 * 305);
}

BENCHMARK(BM_memset_614400);
BENCHMARK(BM_memset_614400_by_rows);
BENCHMARK(BM_gcls);
BENCHMARK(BM_gcls_fills_only);
BENCHMARK(BM_memset_row);
BENCHMARK(BM_hline_row);
BENCHMARK(BM_memset_305_square);
BENCHMARK(BM_rectfill_305_square);

// Keeps the time per iteration of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One run, or the median of repetitions (--benchmark_repetitions=N).
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !median.count(r.run_name.str()))
                perop[r.run_name.str()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                perop[r.run_name.str()] = r.GetAdjustedRealTime();
                median.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perop;
    std::set<std::string> median;
};

void ratio(const RatioReporter& rep, const char* what, const char* base, double target) {
    auto a = rep.perop.find(what), b = rep.perop.find(base);
    if (a == rep.perop.end() || b == rep.perop.end()) return;
    std::printf("%-24s / %-24s = %5.2fx", what, base, a->second / b->second);
    if (target > 0) std::printf("  (target %.1fx: %s)", target, a->second / b->second <= target ? "met" : "missed");
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n");
    ratio(rep, "BM_gcls", "BM_memset_614400", 1.5);
    ratio(rep, "BM_gcls_fills_only", "BM_memset_614400", 1.5);
    ratio(rep, "BM_memset_614400_by_rows", "BM_memset_614400", 0);
    ratio(rep, "BM_gcls", "BM_memset_614400_by_rows", 0);
    ratio(rep, "BM_hline_row", "BM_memset_row", 0);
    ratio(rep, "BM_rectfill_305_square", "BM_memset_305_square", 0);
    benchmark::Shutdown();
    return 0;
}
