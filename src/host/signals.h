// Ctrl-C and SIGTERM end a run at once, through the run's ending, so that
// the outputs are finished; the hosts look for them at every poll.
#pragma once

namespace host {

constexpr int kStatusInterrupted = 130;  // SIGINT: 128 + 2
constexpr int kStatusTerminated = 143;   // SIGTERM: 128 + 15

// From now on SIGINT and SIGTERM are noted instead of killing the process.
void catchsignals();
// The status of the signal noted so far, or 0.
int caughtsignal();
// Ends the run (host::endrun) when a signal has been noted.
void endifsignalled();
// Forgets the signal noted, for a test that goes on after it.
void forgetsignal();

}  // namespace host
