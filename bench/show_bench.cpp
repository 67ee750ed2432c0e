// The whole public show, headless and without outputs, as a process: its
// wall time against the show's own length in real time at 60 Hz (target:
// 1/1000 or less), min and median of 31 runs interleaved with as many runs
// that only start and end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/main.h"
#include "host/headless.h"
#include "pc/virt/vpc.h"

extern char** environ;

namespace {

// The program beside this benchmark, or the one BOOTSHOW_BIN names.
std::string program() {
    if (const char* p = std::getenv("BOOTSHOW_BIN")) return p;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string("./x");
    return dir.substr(0, dir.rfind('/') + 1) + "bootshow";
}

// The show's retraces, counted in this process on the same system code;
// once, because the system's state lives for one run.
uint32_t countretraces() {
    host::HeadlessHost machinehost;
    vpc::reset({}, &machinehost, vpc::hertz(60));
    char name[] = "bootshow", k1[] = "/k1";
    char* argv[] = {name, k1, nullptr};
    bootshow::main(2, argv);
    return vpc::machine.retraces;
}
uint32_t showretraces() {
    static const uint32_t n = countretraces();
    return n;
}

// One whole process: its status and its wall time in seconds.
int runonce(const std::string& bin, const std::vector<const char*>& args, double& wall) {
    std::vector<const char*> argv{bin.c_str()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Pairs in one loop: the whole show (/K1: to its end, the mode restored
// without waiting for a key), and the same program doing nothing but start
// and end (--version), so that the start-up's share is seen beside it.
void WholeShowAgainstRealTime(benchmark::State& state) {
    const std::string bin = program();
    const double showseconds = showretraces() / 60.0;
    std::vector<double> show, startup;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (runonce(bin, {"--headless", "/k1"}, a) != 0 || runonce(bin, {"--version"}, b) != 0) {
            state.SkipWithError(("cannot run " + bin).c_str());
            return;
        }
        show.push_back(a / showseconds);
        startup.push_back(b / showseconds);
    }
    state.counters["show_s"] = showseconds;
    state.counters["ratio_min"] = *std::min_element(show.begin(), show.end());
    state.counters["ratio_median"] = median(show);
    state.counters["one_in_median"] = 1.0 / median(show);
    state.counters["startup_ratio_median"] = median(startup);
    state.counters["pairs"] = double(show.size());
    state.SetLabel("target: ratio 0.001 or less");
}
BENCHMARK(WholeShowAgainstRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(31);

}  // namespace

BENCHMARK_MAIN();
