// ROADS.COM CALLS SUMS: the raster routines of the DOS build on a real
// adapter, for the roads comparison test. In mode 0x101 it draws the calls
// of the file CALLS one by one, and after each writes to SUMS what both
// pages hold: per 64 KB of the 614400 bytes, read back through window A,
// the two running sums of a Fletcher check over their double words. The
// test draws the same calls on the virtual PC and compares; DUMP.COM run
// afterwards gives the last picture byte for byte.
//
// A call is eleven 16-bit words: the kind (0 line, 1 rectfill, 2 boxfill,
// 3 hline, 4 gcls, 5 arcthick), eight arguments, the colour, and the draw
// page to set before it (-2: the page stays). arcthick's are cx, cy, the
// two angles, rin, rout and how its angles are taken (tests/dos/roadcalls.h).
// The status is 0, or 1 with a message.
#include "display/display.h"
#include "pc/dos/dos.h"
#include "pc/rt.h"
#include "raster/raster.h"
#include "tests/dos/roadcalls.h"

using bootshow::Regs;

namespace {

struct CallRecord {
    int16_t kind, a[8], colour, page;
};

constexpr uint16_t kBanks = 10;  // 614400 bytes: 9 whole banks and 24576 bytes of a tenth

[[noreturn]] void fail(const char* what) {
    bootshow::errorf("roads: %s\n", what);
    bootshow::quit(1);
}

uint16_t openfile(uint16_t ax, const char* name) {
    Regs r{};
    r.ax = ax;
    r.dx = (uint16_t)(uintptr_t)name;
    bootshow::intr(0x21, r);
    if (r.carry) fail(name);
    return r.ax;
}

// The bytes read, 0 at the file's end.
uint16_t readhandle(uint16_t handle, void* to, uint16_t n) {
    Regs r{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = n;
    r.dx = (uint16_t)(uintptr_t)to;
    bootshow::intr(0x21, r);
    if (r.carry) fail("cannot read the calls");
    return r.ax;
}

void draw(CallRecord& c) {
    using namespace bootshow;
    if (c.page != -2) setdrawpage(c.page);
    switch (c.kind) {
        case 0: line(c.a[0], c.a[1], c.a[2], c.a[3], c.colour); break;
        case 1: rectfill(c.a[0], c.a[1], c.a[2], c.a[3], c.colour); break;
        case 2: {
            Quad q = {{c.a[0], c.a[1], c.a[2], c.a[3]}, {c.a[4], c.a[5], c.a[6], c.a[7]}};
            boxfill(q, c.colour);
            break;
        }
        case 3: hline(c.a[0], c.a[1], c.a[2], c.colour); break;
        case 4: gcls(c.colour); break;
        case 5:
            arcthick(c.a[0], c.a[1], roadcalls::arcangle(c.a[2], c.a[6]), roadcalls::arcangle(c.a[3], c.a[6]), c.a[4],
                     c.a[5], c.colour);
            break;
        default: fail("a call of no kind");
    }
}

// The Fletcher sums of n double words (a multiple of four) of window A
// from offset 0: a is the sum of the words, b the sum of the running a's,
// both modulo 2^32. Four words a turn.
void windowsums(uint16_t dwords, uint32_t sums[2]) {
    uint32_t a = 0, b = 0, si = 0, cx = dwords / 4u;
    asm volatile(
        "movw %w4, %%fs\n"
        "1:\taddl %%fs:(%%si), %0\n\t"
        "addl %0, %1\n\t"
        "addl %%fs:4(%%si), %0\n\t"
        "addl %0, %1\n\t"
        "addl %%fs:8(%%si), %0\n\t"
        "addl %0, %1\n\t"
        "addl %%fs:12(%%si), %0\n\t"
        "addl %0, %1\n\t"
        "addw $16, %%si\n\t"
        "loopl 1b"
        : "+r"(a), "+r"(b), "+S"(si), "+c"(cx)
        : "r"(bootshow::video.mode.WinASegment)
        : "memory");
    sums[0] = a;
    sums[1] = b;
}

// Both pages' sums, bank by bank; the window is put back where the
// drawing left it, so that the next call finds curbank true.
void pagesums(uint32_t sums[kBanks][2]) {
    using bootshow::video;
    const uint32_t pages = 2 * (uint32_t)video.mode.YResolution * video.pitch;
    for (uint16_t bank = 0; bank < kBanks; bank++) {
        uint32_t left = pages - (uint32_t)bank * 0x10000u;
        bootshow::setbank((int16_t)bank);
        windowsums((uint16_t)((left < 0x10000u ? left : 0x10000u) / 4), sums[bank]);
    }
    if (video.curbank >= 0) bootshow::setbank(video.curbank);
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    if (argc < 3) fail("usage: ROADS CALLS SUMS");
    uint16_t in = openfile(0x3D00, argv[1]);
    uint16_t out = openfile(0x3C00, argv[2]);
    bootshow::vesainit(bootshow::kVesaMode);
    bootshow::setdrawpage(0);
    if (2 * (uint32_t)bootshow::video.mode.YResolution * bootshow::video.pitch > (uint32_t)kBanks * 0x10000u)
        fail("the pages are larger than expected");
    CallRecord call;
    static uint32_t sums[kBanks][2];
    for (;;) {
        uint16_t n = readhandle(in, &call, sizeof call);
        if (n == 0) break;
        if (n != sizeof call) fail("a call cut short");
        draw(call);
        pagesums(sums);
        if (!dos::writehandle(out, sums, sizeof sums)) fail("cannot write the sums");
    }
    Regs r{};
    r.ax = 0x3E00;
    r.bx = out;
    bootshow::intr(0x21, r);
    return 0;
}
