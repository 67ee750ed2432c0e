// The cost of --frames, as ratios measured in pairs (each pair runs its two
// sides back to back, in turn one first, then the other; the figures are the
// smallest and the median of all pairs):
//   frames_cpu_over_show  the CPU time (user + system, every thread) of a
//                         whole headless /K2 run with --frames, over the
//                         show's own real-time length (target: 1/50); its
//                         pair is the same run without outputs, whose ratio
//                         is reported beside it
//   encoder/...           the CPU time of compressing the show's 368 frames
//                         with a candidate setting over the program's own
//                         (kFrameCompression), with the size of the files
//                         over the program's: the measure behind that choice.
//                         "rows/..." is libpng's row by row road with its
//                         row filters, as the program wrote frames before.
// BOOTSHOW_BENCH_PROGRAM=path runs the whole-process pairs with another build
// of bootshow (an older one, for a before and after).
#include <benchmark/benchmark.h>
#include <png.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/process.h"
#include "control/main.h"
#include "host/ending.h"
#include "host/headless.h"
#include "host/frames.h"
#include "host/png.h"
#include "pc/virt/vpc.h"

namespace fs = std::filesystem;

namespace {

std::string program;  // build/bootshow, beside this benchmark
std::string subject;  // the program whose runs are measured: that one, or $BOOTSHOW_BENCH_PROGRAM (an older build)
std::string scratch;

const int kPairs = 21;

using bench::Measured;

Measured run(const std::string& args, const std::string& which = subject) { return bench::run(which, args); }

// The show's real-time length: the durations of a --frames run's manifest add up to it.
double showlength(const std::string& dir) {
    std::ifstream f(dir + "/" + host::kFramesManifest);
    std::string word;
    double total = 0;
    while (f >> word)
        if (word == "duration" && f >> word) total += std::stod(word);
    return total;
}

void sorted(std::vector<double>& v) { std::sort(v.begin(), v.end()); }

void BM_frames_cpu_over_show(benchmark::State& state) {
    std::string dir = scratch + "/frames";
    std::vector<double> frames, plain;
    bool ok = run("--headless --frames=" + dir + " /k2", program).status == 2;
    double show = showlength(dir);
    for (auto _ : state) {
        run("--headless /k2");  // both warm
        for (int i = 0; i < kPairs; i++) {
            Measured f, p;
            if (i % 2 == 0) {
                f = run("--headless --frames=" + dir + " /k2");
                p = run("--headless /k2");
            } else {
                p = run("--headless /k2");
                f = run("--headless --frames=" + dir + " /k2");
            }
            ok &= f.status == 2 && p.status == 2;
            frames.push_back(f.cpu);
            plain.push_back(p.cpu);
        }
        state.SetIterationTime(show);
    }
    if (!ok || show == 0) return state.SkipWithError("a run did not end with status 2");
    sorted(frames);
    sorted(plain);
    state.counters["pairs"] = kPairs;
    state.counters["show_s"] = show;
    state.counters["frames_cpu_over_show_min"] = frames.front() / show;
    state.counters["frames_cpu_over_show_median"] = frames[kPairs / 2] / show;
    state.counters["plain_cpu_over_show_min"] = plain.front() / show;
    state.counters["plain_cpu_over_show_median"] = plain[kPairs / 2] / show;
    state.counters["target"] = 1.0 / 50;
    state.SetLabel(frames[kPairs / 2] / show <= 1.0 / 50 ? "median within the target" : "median over the target");
}

// ---- the encoder's settings --------------------------------------------------

// The show's frames as the frames writer keeps them: laid-out rows and the DAC.
struct Frame {
    std::vector<uint8_t> rows, pixels;
    uint8_t dac[768];
};
std::vector<Frame> showframes;

class Collect : public host::Output {
public:
    void picture(uint32_t, const vpc::Picture& pic) override {
        if (!showframes.empty() && !pic.changed) return;
        Frame f{std::vector<uint8_t>(host::kPngRowsBytes), std::vector<uint8_t>(pic.pixels, pic.pixels + vpc::kPageBytes), {}};
        host::layrows(pic.pixels, f.rows.data());
        std::memcpy(f.dac, pic.dac, sizeof f.dac);
        if (!showframes.empty() && showframes.back().pixels == f.pixels &&
            std::memcmp(showframes.back().dac, f.dac, sizeof f.dac) == 0)
            return;
        showframes.push_back(std::move(f));
    }
};

void collect() {
    if (!showframes.empty()) return;
    host::HeadlessHost machinehost;
    Collect out;
    machinehost.addoutput(&out);
    vpc::reset(vpc::Profile{}, &machinehost);
    host::setending([](int) { throw 0; });
    char arg0[] = "bootshow", arg1[] = "/k2";
    char* argv[] = {arg0, arg1, nullptr};
    try {
        bootshow::main(2, argv);
    } catch (int) {
    }
    host::setending(nullptr);
}

double threadcpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// libpng's own road, row by row, with its filters: how frames were written before.
static void pngwrite(png_structp png, png_bytep data, png_size_t n) {
    std::fwrite(data, 1, n, static_cast<std::FILE*>(png_get_io_ptr(png)));
}
static void pngflush(png_structp) {}

bool rowroad(std::FILE* f, const Frame& fr, int level, int strategy, int filters) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return png_destroy_write_struct(&png, &info), false;
    png_set_write_fn(png, f, pngwrite, pngflush);
    png_set_IHDR(png, info, vpc::kWidth, vpc::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    vpc::dacrgb(fr.dac, "RGB", reinterpret_cast<uint8_t*>(palette));
    png_set_PLTE(png, info, palette, 256);
    png_set_filter(png, 0, filters);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    for (int y = 0; y < vpc::kHeight; y++) png_write_row(png, const_cast<uint8_t*>(&fr.pixels[size_t(y) * vpc::kWidth]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

using Encoder = std::function<bool(std::FILE*, const Frame&)>;

// All the show's frames through an encoder into memory: CPU seconds and bytes.
std::pair<double, size_t> encodeall(const Encoder& encode) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    double t = threadcpu();
    for (const Frame& fr : showframes) encode(f, fr);
    t = threadcpu() - t;
    std::fclose(f);
    std::free(buf);
    return {t, len};
}

void encoder(benchmark::State& state, const Encoder& candidate) {
    collect();
    Encoder own = [](std::FILE* f, const Frame& fr) {
        return host::encodepng(f, fr.rows.data(), fr.dac, host::kFrameCompression);
    };
    std::vector<double> ratios;
    double bytes = 0;
    for (auto _ : state) {
        encodeall(own);
        encodeall(candidate);
        for (int i = 0; i < kPairs; i++) {
            std::pair<double, size_t> a, b;
            if (i % 2 == 0) a = encodeall(candidate), b = encodeall(own);
            else b = encodeall(own), a = encodeall(candidate);
            ratios.push_back(a.first / b.first);
            bytes = double(a.second) / double(b.second);
            state.SetIterationTime(a.first);
        }
    }
    sorted(ratios);
    state.counters["frames"] = double(showframes.size());
    state.counters["cpu_over_own_min"] = ratios.front();
    state.counters["cpu_over_own_median"] = ratios[ratios.size() / 2];
    state.counters["bytes_over_own"] = bytes;
}

void candidate(const char* name, int level, int strategy, int memlevel) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) {
        encoder(s, [=](std::FILE* f, const Frame& fr) {
            return host::encodepng(f, fr.rows.data(), fr.dac, host::PngCompression{level, strategy, memlevel});
        });
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void rowcandidate(const char* name, int level, int strategy, int filters) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) {
        encoder(s, [=](std::FILE* f, const Frame& fr) { return rowroad(f, fr, level, strategy, filters); });
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_frames_cpu_over_show)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    program = fs::canonical("/proc/self/exe").parent_path() / "bootshow";
    subject = std::getenv("BOOTSHOW_BENCH_PROGRAM") ? std::getenv("BOOTSHOW_BENCH_PROGRAM") : program;
    scratch = fs::temp_directory_path() / ("bootshow-frames-bench." + std::to_string(getpid()));
    fs::create_directories(scratch);
    candidate("encoder/level1_default_mem3 (own)", 1, Z_DEFAULT_STRATEGY, 3);
    candidate("encoder/level1_default_mem8", 1, Z_DEFAULT_STRATEGY, 8);
    candidate("encoder/level1_default_mem2", 1, Z_DEFAULT_STRATEGY, 2);
    candidate("encoder/level2_default_mem3", 2, Z_DEFAULT_STRATEGY, 3);
    candidate("encoder/level3_default_mem3", 3, Z_DEFAULT_STRATEGY, 3);
    candidate("encoder/level6_default_mem8", 6, Z_DEFAULT_STRATEGY, 8);
    candidate("encoder/rle_mem3", 1, Z_RLE, 3);
    candidate("encoder/rle_mem8", 1, Z_RLE, 8);
    candidate("encoder/huffman_only", 1, Z_HUFFMAN_ONLY, 8);
    rowcandidate("encoder/rows/level1_rle_none (before)", 1, Z_RLE, PNG_FILTER_NONE);
    rowcandidate("encoder/rows/level1_rle_up", 1, Z_RLE, PNG_FILTER_UP);
    rowcandidate("encoder/rows/level1_rle_sub", 1, Z_RLE, PNG_FILTER_SUB);
    rowcandidate("encoder/rows/level1_rle_paeth", 1, Z_RLE, PNG_FILTER_PAETH);
    rowcandidate("encoder/rows/level1_default_none", 1, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch);
}
