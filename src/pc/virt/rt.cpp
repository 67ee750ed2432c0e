// The system's runtime on the virtual PC: stderr, the end of the run (the
// host's), dynamic memory with a test hook.
#include "pc/rt.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "pc/virt/vpc.h"

namespace vpc {

static int failcountdown;
static size_t live;

void failalloc(int nth) { failcountdown = nth; }
size_t liveallocs() { return live; }

}  // namespace vpc

namespace bootshow {

void errorf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

void quit(int status) {
    vpc::machine.host->end(status);
    std::abort();  // a host never returns from end
}

void* memget(uint16_t bytes) {
    if (vpc::failcountdown > 0 && --vpc::failcountdown == 0) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) vpc::live++;
    return p;
}

void memput(void* p) {
    if (!p) return;
    vpc::live--;
    std::free(p);
}

}  // namespace bootshow
