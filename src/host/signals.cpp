#include "host/signals.h"

#include <signal.h>

#include <csignal>

#include "host/ending.h"

namespace host {

static volatile std::sig_atomic_t caught;

static void note(int sig) { caught = sig == SIGINT ? kStatusInterrupted : kStatusTerminated; }

void catchsignals() {
    struct sigaction sa = {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleeping poll wakes up at once
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction was;
        // One that was ignored when the program started (a background job's SIGINT) stays so.
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

int caughtsignal() { return caught; }

void forgetsignal() { caught = 0; }

void endifsignalled() {
    if (caught) endrun(caught);
}

}  // namespace host
