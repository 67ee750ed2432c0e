#include "host/signals.h"

#include <csignal>

#include "common/status.h"
#include "host/ending.h"

namespace host {

static volatile std::sig_atomic_t caught;

static const int kCaught[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

static void note(int sig) { caught = common::kStatusSignal + sig; }

void catchsignals() {
    struct sigaction sa = {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleeping poll wakes up at once
    for (int sig : kCaught) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

sigset_t caughtsignalset() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCaught) sigaddset(&set, sig);
    return set;
}

void forgetsignal() { caught = 0; }

void endifsignalled() {
    if (caught) endrun(caught);
}

}  // namespace host
