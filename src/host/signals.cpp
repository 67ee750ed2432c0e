#include "host/signals.h"

#include <csignal>

#include "common/status.h"
#include "host/ending.h"
#include "host/outputfile.h"

namespace host {

static volatile std::sig_atomic_t caught;
static volatile std::sig_atomic_t ending;  // the run's ending has begun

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

bool runinterrupted() { return caught && !ending; }

void forgetsignal() {
    caught = 0;
    ending = 0;
}

static void endatonce(int sig) {
    removepartialfile();
    signal(sig, SIG_DFL);
    raise(sig);  // the default action once the handler returns: the program ends by the signal
}

void endatonceonsignal() {
    ending = 1;
    struct sigaction sa = {};
    sa.sa_handler = endatonce;
    sigemptyset(&sa.sa_mask);
    // Not SIGPIPE: that one comes of the ending's own writes to a reader
    // gone away, which then fail with EPIPE and say so.
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

void endifsignalled() {
    if (caught) endrun(caught);
}

}  // namespace host
