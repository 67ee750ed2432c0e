#include "host/ending.h"

#include "host/signals.h"

#include <cstdio>
#include <cstdlib>

namespace host {

static Ending ending;

void setending(Ending e) { ending = std::move(e); }

void endrun(int status) {
    // The ending runs once: an end that comes while it runs exits at once.
    if (ending) {
        Ending e = std::move(ending);
        ending = nullptr;
        endatonceonsignal();
        e(status);
    }
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace host
