// The fills through the banked window of the virtual PC against memset of
// the same bytes, as ratios measured in pairs: each pair times the fill and
// its memset back to back (in turn one first, then the other), and the
// figures are the smallest and the median ratio of all pairs.
//   gcls_over_memset        gcls (both pages and the display start) against
//                           one memset of their 614,400 bytes (target 1.15;
//                           one store run a bank is about 1.05)
//   page_fills_over_memset  the same two page fills without the retrace wait
//   rectfill_over_memset    the emblem's 305 x 305 clear against a memset of
//                           each of its rows
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "display/display.h"
#include "host/headless.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"

using namespace bootshow;

namespace {

std::unique_ptr<host::HeadlessHost> machinehost;

void boot() {
    machinehost = std::make_unique<host::HeadlessHost>();
    vpc::reset(vpc::Profile{}, machinehost.get());
    video = VideoState{};
    vesainit(kVesaMode);
}

uint8_t* vram() { return vpc::machine.vram.data(); }

// The C library's memset, called as the virtual PC calls it (not expanded inline).
void* (*volatile libmemset)(void*, int, size_t) = std::memset;

double seconds(const std::function<void(int)>& f, int reps) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Pairs of timings of a and b, reps calls each; the ratios a / b, sorted.
std::vector<double> pairs(const std::function<void(int)>& a, const std::function<void(int)>& b, int count, int reps) {
    std::vector<double> ratios;
    seconds(a, reps);  // both warm
    seconds(b, reps);
    for (int i = 0; i < count; i++) {
        double ta, tb;
        if (i % 2 == 0) {
            ta = seconds(a, reps);
            tb = seconds(b, reps);
        } else {
            tb = seconds(b, reps);
            ta = seconds(a, reps);
        }
        ratios.push_back(ta / tb);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

void report(benchmark::State& state, const std::vector<double>& ratios, double target) {
    state.counters["pairs"] = double(ratios.size());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    if (target > 0) {
        state.counters["target"] = target;
        state.SetLabel(ratios[ratios.size() / 2] <= target ? "median within the target" : "median over the target");
    }
}

const int kPairs = 31;

int16_t colourof(int i) { return int16_t(1 + i % 255); }

void BM_gcls_over_memset(benchmark::State& state) {
    boot();
    std::vector<double> r;
    for (auto _ : state)
        r = pairs([](int i) { gcls(colourof(i)); },
                  [](int i) {
                      libmemset(vram(), colourof(i), 614400);
                      benchmark::ClobberMemory();
                  },
                  kPairs, 2000);
    report(state, r, 1.15);
}

void BM_page_fills_over_memset(benchmark::State& state) {
    boot();
    std::vector<double> r;
    for (auto _ : state)
        r = pairs(
            [](int i) {
                setdrawpage(1);
                rectfill(0, 0, 639, 479, colourof(i));
                setdrawpage(0);
                rectfill(0, 0, 639, 479, colourof(i));
            },
            [](int i) {
                libmemset(vram(), colourof(i), 614400);
                benchmark::ClobberMemory();
            },
            kPairs, 2000);
    report(state, r, 0);
}

void BM_rectfill_over_memset(benchmark::State& state) {
    boot();
    std::vector<double> r;
    for (auto _ : state)
        r = pairs([](int i) { rectfill(168, 88, 472, 392, colourof(i)); },
                  [](int i) {
                      for (int y = 88; y <= 392; y++) libmemset(vram() + y * 640 + 168, colourof(i), 305);
                      benchmark::ClobberMemory();
                  },
                  kPairs, 10000);
    report(state, r, 0);
}

BENCHMARK(BM_gcls_over_memset)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_fills_over_memset)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rectfill_over_memset)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
