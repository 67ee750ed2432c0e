// Whole-process figures of the Linux program, as ratios measured in one run:
//   window: CPU time over wall time of the whole show (/K2) in a real-time
//           window under an Xvfb of our own (target: under 0.05), on the
//           window's own pixels and, for comparison, at the vertical sync;
//   final key: CPU time over wall time of a window run waiting at the final
//           key, min and median of 15 spells of a second (target: under 0.01);
//   drift: how far the pictures the window shows stray from the retrace
//           clock, on the window's own pixels and at the vertical sync;
//   record, frames: wall time of a headless run of the whole show with
//           --record or --frames over the show's own real-time length, the
//           retraces it took over the refresh rate (target: under 1/20).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/process.h"
#include "control/main.h"
#include "host/ending.h"
#include "host/headless.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "tests/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace fs = std::filesystem;

namespace {

std::string program;   // build/bootshow, beside this benchmark
std::string display;   // the Xvfb we started, ":N"
std::string scratch;

using bench::Measured;

// Runs bootshow with args (and DISPLAY when given), as a whole process.
Measured run(const std::string& args, const std::string& displayname) { return bench::run(program, args, displayname); }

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

void windowcpu(benchmark::State& state, const std::string& args) {
    Measured m;
    for (auto _ : state) {
        m = run(args + " --exit-at-end /k2", display);
        state.SetIterationTime(m.wall);
    }
    if (m.status != 2) state.SkipWithError("the windowed run did not end with status 2");
    state.counters["wall_s"] = m.wall;
    state.counters["cpu_s"] = m.cpu;
    state.counters["show_s"] = showlength();
    state.counters["cpu_over_wall"] = m.cpu / m.wall;
    state.counters["target"] = 0.05;
}

// The window's own pixels (the default where the desktop renders in
// software, as Xvfb does), and the renderer at the vertical sync in software.
void BM_window_cpu_over_wall(benchmark::State& state) { windowcpu(state, ""); }
void BM_window_cpu_over_wall_vsync(benchmark::State& state) { windowcpu(state, "--vsync=on"); }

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

// ---- the window at the final key, and its pictures against the clock ------------

// The program's window on our Xvfb (in a manager's frame or not); 0 while there is none.
Window findwindow(Display* dpy, Window parent, std::string& title) {
    Window root, up, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name && std::string(name).rfind("bootshow", 0) == 0) {
            found = children[i];
            title = name;
        }
        if (name) XFree(name);
        if (!found) found = findwindow(dpy, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// bootshow in a window of our Xvfb, in the background.
pid_t spawnwindowed(const std::string& args) { return bench::spawn(program, args, display); }

// The CPU time a process has had so far, in seconds (the scheduler's, to the nanosecond).
double cputime(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
    unsigned long long ns = 0;
    if (f) {
        if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
        std::fclose(f);
    }
    return double(ns) / 1e9;
}

// A connection to our Xvfb; a few tries, as a busy server may turn one away.
Display* connect() {
    // The window may go between two requests (the run has ended): no failure of ours.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (int i = 0; i < 5; i++) {
        if (Display* dpy = XOpenDisplay(display.c_str())) return dpy;
        sleep(1);
    }
    return nullptr;
}

double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void minmedian(benchmark::State& state, std::vector<double> v, const std::string& name) {
    std::sort(v.begin(), v.end());
    state.counters[name + "_min"] = v.empty() ? 0 : v.front();
    state.counters[name + "_median"] = v.empty() ? 0 : v[v.size() / 2];
}

// A windowed run at the final key: its CPU time over wall time in 15 spells of one second.
void BM_window_final_key_cpu(benchmark::State& state) {
    Display* dpy = connect();
    if (!dpy) return state.SkipWithError(("cannot open the display " + display).c_str());
    std::vector<double> ratios;
    for (auto _ : state) {
        pid_t pid = spawnwindowed("--scale=1");
        std::string title;
        // The show plays, then the title says so: the program waits for the final key.
        double until = seconds() + 60;
        while (seconds() < until && !(findwindow(dpy, DefaultRootWindow(dpy), title) && title == "bootshow: waiting for a key"))
            usleep(50000);
        usleep(500000);
        for (int i = 0; i < 15; i++) {
            double c0 = cputime(pid), t0 = seconds();
            usleep(1000000);
            ratios.push_back((cputime(pid) - c0) / (seconds() - t0));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(16);
    }
    XCloseDisplay(dpy);
    minmedian(state, ratios, "cpu_over_wall");
    state.counters["target"] = 0.01;
}

// The pictures of a /K2 run on the virtual PC, as the window shows them at
// scale 1: for a hash of their colours, the retraces at which that picture
// came on the screen (a picture can come back: the black screen does).
struct Reference : host::Output {
    std::map<uint64_t, std::vector<uint32_t>> at;
    uint64_t last = 0;
    static uint64_t hash(const uint32_t* rgb, size_t n) {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < n; i++) h = (h ^ (rgb[i] & 0xFFFFFF)) * 1099511628211ull;
        return h;
    }
    void picture(uint32_t n, const vpc::Picture& pic) override {
        std::vector<uint32_t> rgb(vpc::kPageBytes);
        for (size_t i = 0; i < rgb.size(); i++) {
            const uint8_t* c = pic.dac + 3 * pic.pixels[i];
            rgb[i] = uint32_t(vpc::dacto8(c[0])) << 16 | uint32_t(vpc::dacto8(c[1])) << 8 | vpc::dacto8(c[2]);
        }
        uint64_t h = hash(rgb.data(), rgb.size());
        if (h != last) at[h].push_back(n);
        last = h;
    }
    // The first retrace after `after` at which the picture came; 0 when it never did.
    uint32_t when(uint64_t h, uint32_t after) const {
        auto it = at.find(h);
        if (it == at.end()) return 0;
        for (uint32_t n : it->second)
            if (n > after) return n;
        return 0;
    }
};

const Reference& reference() {
    static Reference* ref = [] {
        auto* r = new Reference;
        host::HeadlessHost machinehost;
        machinehost.addoutput(r);
        vpc::reset({}, &machinehost, vpc::hertz(60));
        host::setending([](int) { throw 0; });  // the run's end comes back here
        char name[] = "bootshow", k2[] = "/k2";
        char* argv[] = {name, k2, nullptr};
        try {
            bootshow::main(2, argv);
        } catch (int) {
        }
        host::setending(nullptr);
        return r;
    }();
    return *ref;
}

// When each picture of a windowed /K2 run appeared on the screen (the X
// server's damage reports, the window read back and recognised), against
// when the retrace clock scanned it out: the drift of picture n is its time
// less the first picture's, less (n - first) / 60 s.
void drift(benchmark::State& state, const std::string& args) {
    const Reference& ref = reference();
    Display* dpy = connect();
    int damageevent = 0, damageerror = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damageevent, &damageerror)) return state.SkipWithError("no Xvfb with DAMAGE");
    std::vector<double> drifts;
    double last = 0;
    size_t seen = 0;
    for (auto _ : state) {
        pid_t pid = spawnwindowed("--scale=1 --exit-at-end " + args + " /k2");
        std::string title;
        Window w = 0;
        while (!w && waitpid(pid, nullptr, WNOHANG) == 0) {
            w = findwindow(dpy, DefaultRootWindow(dpy), title);
            if (!w) usleep(2000);
        }
        Damage damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
        XSync(dpy, False);
        std::vector<std::pair<uint32_t, double>> shown;  // retrace, when
        uint64_t previous = 0;
        for (int status = 0; waitpid(pid, &status, WNOHANG) == 0;) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            if (!XPending(dpy) && poll(&p, 1, 100) <= 0) continue;
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type != damageevent + XDamageNotify) continue;
            double t = seconds();
            XDamageSubtract(dpy, damage, 0, 0);
            XImage* im = XGetImage(dpy, w, 0, 0, vpc::kWidth, vpc::kHeight, AllPlanes, ZPixmap);
            if (!im) break;  // the window has gone
            std::vector<uint32_t> rgb(vpc::kPageBytes);
            for (int y = 0; y < vpc::kHeight; y++)
                for (int x = 0; x < vpc::kWidth; x++) rgb[size_t(y) * vpc::kWidth + x] = uint32_t(XGetPixel(im, x, y));
            XDestroyImage(im);
            uint64_t h = Reference::hash(rgb.data(), rgb.size());
            uint32_t n = h == previous ? 0 : ref.when(h, shown.empty() ? 0 : shown.back().first);
            if (n) shown.emplace_back(n, t);
            previous = h;
        }
        // Each picture's offset from the retrace clock; the drift is how far it strays from the run's median offset.
        if (shown.empty()) {
            state.SetIterationTime(9);
            continue;
        }
        std::vector<double> offsets;
        for (auto& [n, t] : shown) offsets.push_back(t - n / 60.0);
        std::vector<double> sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        for (double o : offsets) drifts.push_back((o - sorted[sorted.size() / 2]) * 1000);
        // The clock's own drift over the run: the last pictures' offsets against the first ones'.
        size_t k = std::min<size_t>(10, offsets.size() / 2);
        double head = 0, tail = 0;
        for (size_t i = 0; i < k; i++) head += offsets[i], tail += offsets[offsets.size() - 1 - i];
        last = k ? (tail - head) / double(k) * 1000 : 0;
        seen = shown.size();
        state.SetIterationTime(9);
    }
    XCloseDisplay(dpy);
    std::vector<double> magnitude;
    for (double d : drifts) magnitude.push_back(std::fabs(d));
    std::sort(magnitude.begin(), magnitude.end());
    state.counters["pictures"] = double(seen);
    state.counters["drift_ms_median"] = magnitude.empty() ? 0 : magnitude[magnitude.size() / 2];
    state.counters["drift_ms_p95"] = magnitude.empty() ? 0 : magnitude[magnitude.size() * 95 / 100];
    state.counters["drift_ms_max"] = magnitude.empty() ? 0 : magnitude.back();
    state.counters["drift_ms_over_run"] = last;
}

void BM_window_drift_surface(benchmark::State& state) { drift(state, "--vsync=off"); }
void BM_window_drift_vsync(benchmark::State& state) { drift(state, "--vsync=on"); }

BENCHMARK(BM_window_final_key_cpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_window_drift_surface)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_window_drift_vsync)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK(BM_window_cpu_over_wall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_window_cpu_over_wall_vsync)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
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
