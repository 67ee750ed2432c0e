// Whole-process figures of the Linux program, as ratios measured in one run:
//   window: CPU time over wall time of the whole show (/K2) in a real-time
//           window under an Xvfb of our own (target: under 0.05);
//   record, frames: wall time of a headless run of the whole show with
//           --record or --frames over the show's own real-time length, the
//           retraces it took over the refresh rate (target: under 1/20).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/xvfb.h"

namespace fs = std::filesystem;

namespace {

std::string program;   // build/bootshow, beside this benchmark
std::string display;   // the Xvfb we started, ":N"
std::string scratch;

struct Measured {
    int status = -1;
    double wall = 0, cpu = 0;  // seconds
};

// Runs bootshow with args (and DISPLAY when given), as a whole process.
Measured run(const std::string& args, const std::string& displayname) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (displayname.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", displayname.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        std::string cmd = "exec " + program + " " + args + " >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Measured m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// The playing time of a GIF in seconds: the sum of its delays.
double giflength(const std::string& path) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return 0;
    double cs = 0;
    if (DGifSlurp(gif) == GIF_OK)
        for (int i = 0; i < gif->ImageCount; i++) {
            GraphicsControlBlock gcb{};
            if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) cs += gcb.DelayTime;
        }
    DGifCloseFile(gif, &err);
    return cs / 100;
}

// The show's own real-time length: the retraces of a /K2 run over 60 Hz, as its GIF lasts.
double showlength() {
    static double length = [] {
        std::string gif = scratch + "/length.gif";
        run("--headless --record=" + gif + " /k2", "");
        return giflength(gif);
    }();
    return length;
}

void BM_window_cpu_over_wall(benchmark::State& state) {
    Measured m;
    for (auto _ : state) {
        m = run("/k2", display);
        state.SetIterationTime(m.wall);
    }
    if (m.status != 2) state.SkipWithError("the windowed run did not end with status 2");
    state.counters["wall_s"] = m.wall;
    state.counters["cpu_s"] = m.cpu;
    state.counters["show_s"] = showlength();
    state.counters["cpu_over_wall"] = m.cpu / m.wall;
    state.counters["target"] = 0.05;
}

void headless(benchmark::State& state, const std::string& output) {
    Measured m;
    for (auto _ : state) {
        m = run("--headless " + output + " /k2", "");
        state.SetIterationTime(m.wall);
    }
    if (m.status != 2) state.SkipWithError("the headless run did not end with status 2");
    state.counters["wall_s"] = m.wall;
    state.counters["cpu_s"] = m.cpu;
    state.counters["show_s"] = showlength();
    state.counters["wall_over_show"] = m.wall / showlength();
    state.counters["target"] = 1.0 / 20;
}

void BM_headless_record_over_show(benchmark::State& state) { headless(state, "--record=" + scratch + "/show.gif"); }

void BM_headless_frames_over_show(benchmark::State& state) {
    fs::remove_all(scratch + "/frames");
    headless(state, "--frames=" + scratch + "/frames");
}

void BM_headless_plain_over_show(benchmark::State& state) { headless(state, ""); }

BENCHMARK(BM_window_cpu_over_wall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_headless_plain_over_show)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_headless_record_over_show)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_headless_frames_over_show)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    program = fs::canonical("/proc/self/exe").parent_path() / "bootshow";
    scratch = fs::temp_directory_path() / ("bootshow-bench." + std::to_string(getpid()));
    fs::create_directories(scratch);
    pid_t xvfb = startxvfb(display);
    if (display.empty()) std::fprintf(stderr, "window_bench: Xvfb did not start; the window figure is skipped\n");
    benchmark::Initialize(&argc, argv);
    if (display.empty()) benchmark::AddCustomContext("window", "no Xvfb");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopxvfb(xvfb);
    fs::remove_all(scratch);
}
