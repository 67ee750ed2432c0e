// The system's globals at their start values, as a fresh load of the
// program has them: a shell that runs the program again in the same process
// (the tests, the boot splash when Plymouth shows it again) calls it before
// each run, after vpc::reset.
#pragma once

namespace common {

void resetsystem();

}  // namespace common
