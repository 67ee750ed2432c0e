// The output files a run's options name, checked before anything is drawn
// or a window opens, in three steps that the program takes in this order:
// what the options name together, the files, then the frames folder, which
// is the one step that makes or removes anything. Each gives a one-line
// error when the run must be refused.
#pragma once

#include <string>

#include "host/options.h"

namespace host {

// Two outputs that name one file (its links followed), or a --record or
// --screenshot that is the frames folder or a file the frames writer writes
// or clears, would lose one of them: refused with kStatusUsage.
bool checkcollisions(const HostOptions& o, std::string& error);
// Every output file can be created (kStatusCantCreate), but for those inside
// a frames folder that does not exist yet: prepareframes checks them.
bool checkoutputfiles(const HostOptions& o, std::string& error);
// The frames folder exists (made when it did not) and takes files, the
// output files inside it can be created, and what an earlier run's frames
// writer left there is removed, as it would mix with this run's frames;
// kStatusCantCreate, and a folder made for the run removed again, when not.
bool prepareframes(const HostOptions& o, std::string& error);

}  // namespace host
