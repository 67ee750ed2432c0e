// Ctrl-C, SIGTERM, SIGHUP (the terminal went away) and SIGPIPE (a reader
// went away) end a run at once, through the run's ending, so that the
// outputs are finished; the hosts look for them at every poll.
#pragma once

#include <signal.h>

namespace host {

// From now on those signals are noted instead of killing the process; one
// that was ignored when the program started (nohup's SIGHUP) stays ignored.
void catchsignals();
// The signals noted: a thread of the run's own blocks them, so that they
// reach the run's thread, where a sleeping poll wakes up for them.
sigset_t caughtsignalset();
// Ends the run (host::endrun) when a signal has been noted.
void endifsignalled();
// A signal was noted that the run has not yet ended for: whatever holds the
// run up (a write that waits for a pipe's reader, a full queue of
// pictures) gives way, so that the run ends at its next poll. False again
// once the run's ending has begun, where a second signal ends the program.
bool runinterrupted();
// Forgets the signal noted, for a test that goes on after it.
void forgetsignal();
// While the run ends (its outputs are finished), SIGHUP, SIGINT or SIGTERM
// ends the program at once, as the signal does: the file being written
// then is removed (host/outputfile.h), those written before stay whole,
// and the others are not written.
void endatonceonsignal();

}  // namespace host
