#include "web/hosts.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>

#include "common/status.h"
#include "web/glue.h"
#include "web/screen.h"

namespace web {

// The longest the machine keeps the thread when it never waits (a machine
// slower than the display): the page still paints and takes keys.
constexpr uint64_t kMaxRun = 50000000;  // ns
// The longest step of a page's clock: 100 us in Chromium, a millisecond in
// some browsers.
constexpr uint64_t kClockStep = 2000000;  // ns
// Virtual time runs as fast as it can; the page paints between slices.
constexpr double kVirtualSliceMs = 16;

PageHost::PageHost(std::vector<common::KeyEvent> script)
    : common::RealTimeHost(std::move(script), {kClockStep, kMaxRun}) {
    startclock();
}

uint64_t PageHost::clock() { return uint64_t(web_clock() * 1e6); }

// The browser has the thread until then: the stack unwinds (Asyncify).
void PageHost::sleepuntil(uint64_t deadline) { web_sleep(double(deadline) / 1e6, 0); }

bool PageHost::sleepforkey() {
    web_sleep(INFINITY, 1);
    return true;
}

void PageHost::scanned(uint32_t n, const vpc::Picture& pic) { screen.scanned(n, pic); }

void PageHost::modeset(uint16_t mode) { screen.modeset(mode); }

// The screen stands for good: once the picture of the next retrace is out,
// nothing changes any more and the run is over.
void PageHost::hold() {
    nextretrace();
    web_end(common::kStatusStopped, 1);
    std::abort();  // the page never wakes an ended run
}

void PageHost::end(int status) {
    web_end(status, 0);
    std::abort();  // the page never wakes an ended run
}

void VirtualPageHost::scanned(uint32_t n, const vpc::Picture& pic) {
    screen.scanned(n, pic);
    double t = emscripten_get_now();
    if (t - lastsleep_ < kVirtualSliceMs) return;
    web_sleep(web_clock(), 0);
    lastsleep_ = emscripten_get_now();
}

void VirtualPageHost::modeset(uint16_t mode) { screen.modeset(mode); }

void VirtualPageHost::end(int status) {
    web_end(status, 0);
    std::abort();  // the page never wakes an ended run
}

}  // namespace web
