#include "web/hosts.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/status.h"
#include "web/glue.h"
#include "web/screen.h"

namespace web {

// The longest the machine keeps the thread when it never waits (a machine
// slower than the display): the page still paints and takes keys.
constexpr double kMaxRunMs = 50;
// The longest step of a page's clock (see now).
constexpr uint64_t kClockStep = 2000000;  // ns
// Virtual time runs as fast as it can; the page paints between slices.
constexpr double kVirtualSliceMs = 16;

static uint64_t pagens() { return uint64_t(web_clock() * 1e6); }

// The machine's time runs behind the page's clock by lag_: it stands still
// while the browser has the thread longer than asked for, so that no poll
// misses a change however short, and a quiet wait makes it up again.
//
// The page's clock moves in steps (100 us in Chromium, a millisecond in
// some browsers), longer than the retrace pulse: a step that would carry
// the machine past the moment the latest port poll's answer changes lands
// on that moment instead, as a poll loop on the hardware would see it.
uint64_t PageHost::now() {
    uint64_t t = pagens() - origin_ - lag_;
    if (t > change_ && t - change_ <= kClockStep && change_ >= lastnow_) {
        lag_ += t - change_;
        t = change_;
    }
    return lastnow_ = t;
}

PageHost::PageHost(std::vector<common::KeyEvent> script)
    : script_(std::move(script)), origin_(pagens()), lastsleep_(web_clock()) {}

// Waits until machine time t, when nothing the program can see changes before it.
void PageHost::quietuntil(uint64_t t) {
    uint64_t at = now();
    if (t <= at) return;
    uint64_t ahead = t - at, catchup = std::min(lag_, ahead);
    lag_ -= catchup;  // a machine behind the page's clock skips the wait
    if (catchup == ahead) {
        breathe();
        return;
    }
    web_sleep(double(origin_ + t + lag_) / 1e6, 0);
    lastsleep_ = web_clock();
    at = now();
    if (at > t) lag_ += at - t, lastnow_ = t;
}

// Gives the browser the thread when the machine has kept it for too long;
// the machine's clock stands still meanwhile.
void PageHost::breathe() {
    double since = web_clock();
    if (since - lastsleep_ < kMaxRunMs) return;
    web_sleep(since, 0);
    lastsleep_ = web_clock();
    lag_ += uint64_t((lastsleep_ - since) * 1e6);
}

// A poll that repeats the last one (same answer, same end of it) belongs to
// a wait loop: it sleeps. Every poll still answers what the hardware answers
// at that moment.
void PageHost::portpoll(uint64_t quiet_until) {
    change_ = quiet_until;
    if (quiet_until == lastportquiet_) quietuntil(quiet_until);
    lastportquiet_ = quiet_until;
}

// A wait for a key sleeps until the next retrace while the script has keys
// to give or the next retrace shows something new, else until the keyboard
// gives one.
void PageHost::keypoll(uint64_t next_retrace) {
    if (next_retrace == lastkeyquiet_) {
        if (!script_.dry() || vpc::nextpicturechanges()) {
            quietuntil(next_retrace);
        } else {
            web_sleep(INFINITY, 1);
            lastsleep_ = web_clock();
        }
    }
    lastkeyquiet_ = next_retrace;
}

// A scanout takes no time on the hardware: the machine's clock stands still
// while the page takes the picture.
void PageHost::retrace(uint32_t n, const vpc::Picture& pic) {
    uint64_t since = pagens();
    script_.typedue(n);
    screen.scanned(n, pic);
    lag_ += pagens() - since;
    breathe();
}

void PageHost::modeset(uint16_t mode) { screen.modeset(mode); }

// The screen stands for good: once the picture of the next retrace is out,
// nothing changes any more and the run is over.
void PageHost::hold() {
    uint32_t next = vpc::machine.retraces + 1;
    while (vpc::machine.retraces < next) {
        quietuntil(vpc::retracestart(next));
        vpc::advance(now());
    }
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
