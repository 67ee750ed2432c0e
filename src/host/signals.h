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
// Forgets the signal noted, for a test that goes on after it.
void forgetsignal();
// While the run ends (its outputs are finished), SIGHUP, SIGINT or SIGTERM
// ends the program at once, as the signal does: the file being written
// then is removed (host/outputfile.h), those written before stay whole,
// and the others are not written.
void endatonceonsignal();

}  // namespace host
