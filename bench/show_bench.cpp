// The whole public show, headless and without outputs, as a process: its
// wall time against the show's own length in real time at 60 Hz.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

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

int runonce(const std::string& bin) {
    // /K1: the show to its end, the mode restored without waiting for a key.
    const char* argv[] = {bin.c_str(), "--headless", "/k1", nullptr};
    pid_t pid;
    if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WholeShowAgainstRealTime(benchmark::State& state) {
    const std::string bin = program();
    const double showseconds = showretraces() / 60.0;
    double wall = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int status = runonce(bin);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 0) {
            state.SkipWithError(("cannot run " + bin).c_str());
            return;
        }
    }
    double ratio = wall / double(state.iterations()) / showseconds;
    state.counters["show_s"] = showseconds;
    state.counters["ratio"] = ratio;
    state.counters["one_in"] = 1.0 / ratio;
    state.SetLabel("target: ratio 0.01 or less");
}
BENCHMARK(WholeShowAgainstRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
