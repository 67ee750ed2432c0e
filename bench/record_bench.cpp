// The recordings' cost, whole process: a headless /K2 run with --record to
// each format, in CPU time (user + system, the process and its threads) and
// in wall time, over the show's own real-time length (the retraces it
// takes at 60 Hz), and its peak memory (the largest resident set, median).
// The formats and a run without outputs are measured in rounds, one run of
// each a round in a turning order, so that the machine's load falls on all
// alike; min and median over the rounds.
// Targets at scale 1: at most 1/20 for every format, H.264 1/25; the GIF at most 1/100 in CPU.
//   build/bench_record_bench [--rounds=N] [--scale=N]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bench/process.h"

namespace fs = std::filesystem;

namespace {

std::string program;  // build/bootshow, beside this benchmark
std::string scratch;
int rounds = 15;
int scale = 1;

using bench::Measured;

Measured run(const std::string& args) { return bench::run(program, args); }

struct Format {
    const char* name;
    const char* extension;  // "" for the run without outputs
};
const Format kFormats[] = {{"none", ""}, {"gif", ".gif"}, {"apng", ".apng"}, {"mp4", ".mp4"}, {"webm", ".webm"},
                           {"mkv", ".mkv"}};

std::string args(const Format& f) {
    std::string a = "--headless";
    if (*f.extension)
        a += " --record=" + scratch + "/show" + f.extension + " --record-scale=" + std::to_string(scale);
    return a + " /k2";
}

// The show's real-time length: the Matroska recording's duration, the
// retraces of the run (from its first picture) over 60 Hz.
double showlength() {
    static double length = [] {
        std::string path = scratch + "/length.mkv";
        run("--headless --record=" + path + " /k2");
        AVFormatContext* fmt = nullptr;
        double s = 0;
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) == 0) {
            if (avformat_find_stream_info(fmt, nullptr) >= 0 && fmt->duration > 0) s = double(fmt->duration) / AV_TIME_BASE;
            avformat_close_input(&fmt);
        }
        return s;
    }();
    return length;
}

struct Series {
    std::vector<double> cpu, wall, peak;
    bool failed = false;
};
std::map<std::string, Series> series;

void measure() {
    static bool done = false;
    if (done) return;
    done = true;
    const size_t n = std::size(kFormats);
    for (int r = 0; r < rounds; r++)
        for (size_t i = 0; i < n; i++) {
            const Format& f = kFormats[(i + size_t(r)) % n];
            Measured m = run(args(f));
            Series& s = series[f.name];
            s.failed |= m.status != 2;
            s.cpu.push_back(m.cpu);
            s.wall.push_back(m.wall);
            s.peak.push_back(m.peak);
        }
}

double minof(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double medianof(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_record(benchmark::State& state, const Format& f) {
    measure();
    const Series& s = series[f.name];
    double show = showlength();
    for (auto _ : state) state.SetIterationTime(medianof(s.wall));
    if (s.failed) state.SkipWithError("a run did not end with status 2");
    if (show <= 0) state.SkipWithError("the show's length could not be measured");
    state.counters["show_s"] = show;
    state.counters["cpu_min"] = minof(s.cpu) / show;
    state.counters["cpu_median"] = medianof(s.cpu) / show;
    state.counters["wall_min"] = minof(s.wall) / show;
    state.counters["wall_median"] = medianof(s.wall) / show;
    state.counters["show_over_cpu"] = show / medianof(s.cpu);  // "1/N": N
    state.counters["show_over_wall"] = show / medianof(s.wall);
    state.counters["peak_mb"] = medianof(s.peak);
    state.counters["target"] = std::strcmp(f.name, "gif") == 0 ? 1.0 / 100 : std::strcmp(f.name, "mp4") == 0 ? 1.0 / 25 : 1.0 / 20;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--scale=", 8) == 0) scale = std::clamp(std::atoi(argv[i] + 8), 1, 8);
    }
    program = fs::canonical("/proc/self/exe").parent_path() / "bootshow";
    scratch = fs::temp_directory_path() / ("bootshow-record-bench." + std::to_string(getpid()));
    fs::create_directories(scratch);
    for (const Format& f : kFormats)
        benchmark::RegisterBenchmark((std::string("BM_record/") + f.name).c_str(), BM_record, f)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("rounds", std::to_string(rounds));
    benchmark::AddCustomContext("record_scale", std::to_string(scale));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch);
}
