#include "common/realtime.h"

#include <utility>

namespace common {

RealTimeHost::RealTimeHost(std::vector<KeyEvent> script, RealTimeRules rules)
    : script_(std::move(script)), rules_(rules) {}

void RealTimeHost::startclock() { origin_ = lastsleep_ = clock(); }

// A clock that moves in steps longer than the retrace pulse (a page's: 100
// us in Chromium, a millisecond in some browsers): a step that would carry
// the machine past the moment the latest port poll's answer changes lands
// on that moment instead, as a poll loop on the hardware would see it.
uint64_t RealTimeHost::now() {
    uint64_t t = clock() - origin_ - lag_;
    if (t > change_ && t - change_ <= rules_.clockstep && change_ >= lastnow_) {
        lag_ += t - change_;
        t = change_;
    }
    return lastnow_ = t;
}

// Sleeps until machine time t, when nothing the program can see changes
// before it: one wake-up. Idle time makes up the lag first.
void RealTimeHost::quietuntil(uint64_t t) {
    uint64_t at = now();
    if (t <= at) return;
    uint64_t ahead = t - at, catchup = lag_ < ahead ? lag_ : ahead;
    lag_ -= catchup;  // a machine behind the shell's clock skips the wait
    if (catchup == ahead) {
        breathe();
        return;
    }
    sleepuntil(origin_ + lag_ + t);
    lastsleep_ = clock();
    at = now();
    if (at > t) lag_ += at - t, lastnow_ = t;
}

// Gives the shell the CPU when the program has kept it for too long; the
// machine's clock stands still meanwhile.
void RealTimeHost::breathe() {
    if (rules_.maxrun == 0) return;
    uint64_t since = clock();
    if (since - lastsleep_ < rules_.maxrun) return;
    sleepuntil(since);
    lastsleep_ = clock();
    lag_ += lastsleep_ - since;
}

// A poll that repeats the last one (same answer, same end of it) belongs to
// a wait loop: it sleeps. Every poll still answers what the hardware answers
// at that moment.
void RealTimeHost::portpoll(uint64_t quiet_until) {
    change_ = quiet_until;
    if (quiet_until == lastportquiet_) quietuntil(quiet_until);
    lastportquiet_ = quiet_until;
}

// A wait for a key sleeps until the next retrace, or, where the shell can,
// until a key comes when nothing else can: the script is dry and the next
// retrace shows nothing new.
void RealTimeHost::keypoll(uint64_t next_retrace) {
    emptykeypolls_++;
    emptypollretrace_ = vpc::retraces();
    readbeforeit_ = vpc::keysread();
    if (next_retrace == lastkeyquiet_) {
        if (script_.dry() && !vpc::nextpicturechanges() && sleepforkey())
            lastsleep_ = clock();
        else
            quietuntil(next_retrace);
    }
    lastkeyquiet_ = next_retrace;
}

bool RealTimeHost::waitsforkey() const {
    bool polledlately = emptykeypolls_ > 0 && vpc::retraces() - emptypollretrace_ <= 32;
    return polledlately && vpc::keysread() == readbeforeit_;
}

// A scanout takes no time on the hardware: the machine's clock stands still
// while the shell takes the picture.
void RealTimeHost::retrace(uint32_t n, const vpc::Picture& pic) {
    uint64_t since = clock();
    script_.typedue(n);
    scanned(n, pic);
    stalled(since);
    breathe();
}

// At the counter's end (UINT32_MAX, 50 days at 1000 Hz) no retrace comes
// again: the screen stands, and the host sleeps a frame at a time.
void RealTimeHost::nextretrace() {
    uint64_t next = uint64_t(vpc::retraces()) + 1;
    if (next > UINT32_MAX) return quietuntil(now() + vpc::frameperiod());
    while (vpc::retraces() < next) {
        quietuntil(vpc::retracestart(next));
        vpc::advance(now());
    }
}

void RealTimeHost::hold() {
    holding_ = true;
    for (;;) nextretrace();
}

}  // namespace common
