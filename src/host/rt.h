// The Linux side of the system's runtime: how a run ends, and the
// allocator's test hooks.
#pragma once

#include <cstddef>
#include <functional>

namespace host {

// Ends the run with status: the system's quit, a hold or a watchdog that
// ran out, a signal. The program finishes its outputs and exits; a test
// installs its own ending, which must not return (it throws).
using Ending = std::function<void(int status)>;
void setending(Ending ending);
[[noreturn]] void endrun(int status);

// The nth memget from now on (1 = the next) finds no memory; 0 turns this off.
void failalloc(int nth);
// memget blocks not yet given back.
size_t liveallocs();

}  // namespace host
