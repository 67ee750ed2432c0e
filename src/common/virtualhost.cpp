#include "common/virtualhost.h"

#include <algorithm>

#include "common/messages.h"
#include "common/status.h"

namespace common {

VirtualHost::VirtualHost(std::vector<KeyEvent> script) : script_(std::move(script)) {}

void VirtualHost::typeearlykeys() { script_.typedue(0); }

// A poll that repeats the last one (same answer, same end of it) belongs to
// a wait loop: the clock skips to the moment the answer changes. Every poll
// still answers what the hardware answers at that moment.
void VirtualHost::portpoll(uint64_t quiet_until) {
    t_ = quiet_until == lastportquiet_ ? std::max(t_ + kPollCost, quiet_until) : t_ + kPollCost;
    lastportquiet_ = quiet_until;
}

void VirtualHost::keypoll(uint64_t next_retrace) {
    if (!waiting_) waiting_ = true, waitingsince_ = t_;
    lastemptypoll_ = t_;
    t_ = next_retrace == lastkeyquiet_ ? std::max(t_ + kPollCost, next_retrace) : t_ + kPollCost;
    lastkeyquiet_ = next_retrace;
}

void VirtualHost::retrace(uint32_t n, const vpc::Picture& pic) {
    if (script_.typedue(n)) {
        dryat_ = t_;
        waiting_ = false;
    }
    scanned(n, pic);
    watchdog();
}

// One second after the script ran dry, a program that only waits for a key
// or holds its screen has nothing more to show: the run ends. It waits while
// it polled the empty queue lately: within half a second, or within two
// frames at a rate so low that a frame is longer.
void VirtualHost::watchdog() {
    if (!dry()) return;
    bool keywait = waiting_ && t_ - lastemptypoll_ < std::max(kPatience / 2, 2 * vpc::frameperiod());
    uint64_t since = std::max(dryat_, holding_ ? holdsince_ : waitingsince_);
    if ((holding_ || keywait) && t_ - since >= kPatience) end(keywait && atfinalwait() ? kStatusDone : kStatusStopped);
}

void VirtualHost::endwellatfinalwait(const bootshow::Options& o) { finalflushes_ = keywaits(o.start, o.leave).finalkey; }

bool VirtualHost::atfinalwait() const { return finalflushes_ && !holding_ && vpc::keyflushes() == finalflushes_; }

void VirtualHost::hold() {
    holding_ = true;
    holdsince_ = t_;
    for (;;) {
        if (vpc::retraces() == UINT32_MAX) end(kStatusStopped);  // the counter's end: nothing more can be shown
        t_ = vpc::retracestart(uint64_t(vpc::retraces()) + 1);
        vpc::advance(t_);
    }
}

}  // namespace common
