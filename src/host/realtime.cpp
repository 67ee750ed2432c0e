#include "host/realtime.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/ending.h"
#include "host/signals.h"

namespace host {

static uint64_t clocknow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

RealTimeHost::RealTimeHost(Window* window, std::vector<common::KeyEvent> script)
    : window_(window), script_(std::move(script)), origin_(clocknow()) {
    // Wake-ups as exact as the kernel gives them: the retrace pulse is 64 us.
    prctl(PR_SET_TIMERSLACK, 1000UL);
}

uint64_t RealTimeHost::monotonic() const { return clocknow() - origin_; }

// The machine's time runs behind the monotonic clock by lag_: it stands still
// while the host draws or opens the window (a scanout takes no time on the
// hardware), and while a sleep overshoots the moment it was for, so that no
// poll misses a change, however short. A quiet wait makes it up again.
uint64_t RealTimeHost::now() { return monotonic() - lag_; }

void RealTimeHost::typeearlykeys() { script_.typedue(0); }

// Sleeps towards machine time t, when nothing the program can see changes
// before it: first until kWakeEarly before t, then until t itself.
void RealTimeHost::quietuntil(uint64_t t) {
    uint64_t at = now();
    if (t <= at) return;
    uint64_t ahead = t - at;
    if (ahead > kWakeEarly && lag_ > 0) {
        uint64_t catchup = std::min(lag_, ahead - kWakeEarly);
        lag_ -= catchup;
        ahead -= catchup;
    }
    uint64_t wake = ahead > kWakeEarly ? t - kWakeEarly : t;
    uint64_t deadline = origin_ + lag_ + wake;
    timespec ts{time_t(deadline / 1000000000ull), long(deadline % 1000000000ull)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);  // EINTR: a signal, handled below
    endifsignalled();
    at = now();
    if (at > t) lag_ += at - t;
}

// A poll that repeats the last one (same answer, same end of it) belongs to
// a wait loop: it sleeps. Every poll still answers what the hardware answers
// at that moment.
void RealTimeHost::portpoll(uint64_t quiet_until) {
    endifsignalled();
    if (quiet_until == lastportquiet_) quietuntil(quiet_until);
    lastportquiet_ = quiet_until;
}

void RealTimeHost::keypoll(uint64_t next_retrace) {
    endifsignalled();
    if (next_retrace == lastkeyquiet_) quietuntil(next_retrace);
    lastkeyquiet_ = next_retrace;
}

void RealTimeHost::retrace(uint32_t n, const vpc::Picture& pic) {
    uint64_t since = monotonic();
    script_.typedue(n);
    if (window_) {
        WindowEvents events = window_->pump();
        vpc::typekeys(events.keys);
        if (events.closed) endrun(kStatusClosed);
    }
    if (pic.pixels) {
        for (Output* out : outputs_) out->picture(n, pic);
        if (window_) window_->show(pic);
    }
    stall(since);
    endifsignalled();
}

void RealTimeHost::modeset(uint16_t mode) {
    if (!window_) return;
    uint64_t since = monotonic();
    if (mode == 0x0101) {
        std::string error;
        if (!window_->open(error)) {
            std::fprintf(stderr, "bootshow: %s\n", error.c_str());
            endrun(kStatusNoWindow);
        }
    } else {
        window_->close();
    }
    stall(since);
}

void RealTimeHost::hold() {
    for (;;) {
        quietuntil(vpc::retracestart(vpc::machine.retraces + 1));
        vpc::advance(now());
    }
}

}  // namespace host
