// The system's runtime on Linux: stderr, the end of the run, dynamic memory.
#include "host/rt.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "pc/rt.h"

namespace host {

static Ending ending;
static int failcountdown;
static size_t live;

void setending(Ending e) { ending = std::move(e); }

void endrun(int status) {
    // The ending runs once: an end that comes while it runs exits at once.
    if (ending) {
        Ending e = std::move(ending);
        ending = nullptr;
        e(status);
    }
    std::fflush(nullptr);
    std::exit(status);
}

void failalloc(int nth) { failcountdown = nth; }
size_t liveallocs() { return live; }

}  // namespace host

namespace bootshow {

void errorf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

void quit(int status) { host::endrun(status); }

void* memget(uint16_t bytes) {
    if (host::failcountdown > 0 && --host::failcountdown == 0) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) host::live++;
    return p;
}

void memput(void* p) {
    if (!p) return;
    host::live--;
    std::free(p);
}

}  // namespace bootshow
