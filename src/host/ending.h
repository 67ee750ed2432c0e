// How a run of the Linux program ends: the system's quit, a hold or a
// watchdog that ran out, a signal, the window closed.
#pragma once

#include <functional>

namespace host {

// Ends the run with status: the program finishes its outputs and exits; a
// test installs its own ending, which must not return (it throws).
using Ending = std::function<void(int status)>;
void setending(Ending ending);
[[noreturn]] void endrun(int status);

}  // namespace host
