// The system's runtime on DOS: messages on stderr, the exit, the heap for
// the span tables, the maths on the x87 and the string functions.
#include "pc/rt.h"

#include "pc/dos/dos.h"
#include "pc/x87.h"

namespace dos {

bool writehandle(uint16_t handle, const void* data, uint16_t n) {
    bootshow::Regs r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = n;
    r.dx = (uint16_t)(uintptr_t)data;  // DS:DX, and DS is ours
    bootshow::intr(0x21, r);
    return !r.carry && r.ax == n;
}

void writetext(uint16_t handle, const char* text, size_t n) {
    size_t from = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] != '\n') continue;
        writehandle(handle, text + from, (uint16_t)(i - from));
        writehandle(handle, "\r\n", 2);
        from = i + 1;
    }
    writehandle(handle, text + from, (uint16_t)(n - from));
}

}  // namespace dos

namespace bootshow {

void errorf(const char* fmt, ...) {
    char line[160];
    va_list args;
    va_start(args, fmt);
    size_t n = dos::vformat(line, sizeof line, fmt, args);
    va_end(args);
    dos::writetext(2, line, n);
}

void quit(int status) {
    Regs r{};
    r.ax = (uint16_t)(0x4C00 | (status & 0xFF));
    intr(0x21, r);
    for (;;) {
    }
}

// ---- the heap ----------------------------------------------------------
// Blocks follow each other from the end of .bss to the stack reserve, each
// behind a header word: its length in bytes with the header, bit 0 set
// while it is in use. Free neighbours are joined as memget walks past them.

extern "C" char __heap_start[], __heap_end[];

static uint16_t* heapfirst() { return (uint16_t*)__heap_start; }

// The heap's end, rounded down so that it holds whole four-byte units.
static uint16_t* heapend() { return (uint16_t*)(__heap_start + ((__heap_end - __heap_start) & ~3)); }

static uint16_t* heapnext(uint16_t* block) { return (uint16_t*)((char*)block + (*block & ~1u)); }

static bool heapready;

// The heap lies past .bss, where the loader left whatever was there.
static void heapinit() {
    if (heapready) return;
    *heapfirst() = (uint16_t)((char*)heapend() - __heap_start);
    heapready = true;
}

void* memget(uint16_t bytes) {
    heapinit();
    uint32_t want = ((uint32_t)bytes + 2 + 3) & ~3u;
    uint16_t* end = heapend();
    for (uint16_t* b = heapfirst(); b < end; b = heapnext(b)) {
        if (*b & 1) continue;
        for (uint16_t* n = heapnext(b); n < end && !(*n & 1); n = heapnext(b)) *b = (uint16_t)(*b + *n);
        if (*b < want) continue;
        if (*b - want >= 8) {
            uint16_t* rest = (uint16_t*)((char*)b + want);
            *rest = (uint16_t)(*b - want);
            *b = (uint16_t)want;
        }
        *b |= 1;
        return b + 1;
    }
    return nullptr;
}

void memput(void* p) {
    if (p) ((uint16_t*)p)[-1] &= (uint16_t)~1u;
}

// ---- maths on the x87 (pc/x87.h) -----------------------------------------

double sin(double x) { return x87::sin(x); }
double cos(double x) { return x87::cos(x); }
double sqrt(double x) { return x87::sqrt(x); }
double fabs(double x) { return x87::fabs(x); }
double floor(double x) { return x87::floor(x); }
double fmod(double x, double y) { return x87::fmod(x, y); }

int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return (int)(uint8_t)*a - (int)(uint8_t)*b;
}

}  // namespace bootshow
