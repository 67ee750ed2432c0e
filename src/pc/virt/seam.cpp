// The seam of pc.h on the virtual PC.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc.h"
#include "pc/virt/bios.h"
#include "pc/virt/vpc.h"

namespace vpc {

[[noreturn]] static void fault(const char* what, unsigned a, unsigned b) {
    std::fprintf(stderr, "virtual PC: ");
    std::fprintf(stderr, what, a, b);
    std::fprintf(stderr, "\n");
    std::abort();
}

// The byte of display memory that window A shows at offset off, or null
// where the window or the memory ends.
static uint8_t* windowbyte(uint16_t off) {
    Machine& m = machine;
    if (off >= uint32_t(m.profile.winsize) * 1024) return nullptr;
    uint32_t at = m.winbase + off;
    return at < m.vram.size() ? &m.vram[at] : nullptr;
}

static uint8_t* bytefor(bootshow::FarPtr a, bool write) {
    uint16_t seg = bootshow::fpseg(a), off = bootshow::fpoff(a);
    if (seg == kWindowSeg) {
        uint8_t* b = windowbyte(off);
        if (b && write) machine.drawn = true;
        return b;
    }
    if (write && seg >= kRomSeg && seg < 0xE000) return nullptr;  // the ROM takes no writes
    return realmem(seg, off, 1);
}

}  // namespace vpc

namespace bootshow {

using vpc::machine;

void intr(uint8_t n, Regs& r) {
    switch (n) {
        case 0x10: vpc::int10(r); return;
        case 0x15: vpc::int15(r); return;
        case 0x21: vpc::int21(r); return;
        default: vpc::fault("INT %02Xh is not implemented (AX = %04Xh)", n, r.ax);
    }
}

void farcall(FarPtr fn, Regs& r) {
    if (fpseg(fn) != vpc::kRomSeg) vpc::fault("far call to %04X:%04X, where no routine is", fpseg(fn), fpoff(fn));
    vpc::romcall(fpoff(fn), r);
}

void setwindow(FarPtr fn, uint16_t position) {
    Regs r{};
    r.ax = 0x4F05;
    r.bx = 0x0000;  // window A
    r.dx = position;
    farcall(fn, r);
}

uint8_t inb(uint16_t port) {
    if (port != 0x3DA) return 0xFF;
    machine.stats.portreads++;
    uint64_t t = machine.host->now();
    uint32_t begun = vpc::retracesbegun(t);
    uint64_t edge = vpc::inretrace(t) ? vpc::retracestart(begun) + vpc::retracelength() : vpc::retracestart(uint64_t(begun) + 1);
    machine.host->portpoll(edge);
    t = machine.host->now();
    vpc::advance(t);
    return vpc::inretrace(t) ? 0x09 : 0x00;  // bit 3 vertical retrace, bit 0 display disabled
}

uint8_t peekb(FarPtr a) {
    const uint8_t* b = vpc::bytefor(a, false);
    return b ? *b : 0xFF;
}

void pokeb(FarPtr a, uint8_t v) {
    if (uint8_t* b = vpc::bytefor(a, true)) *b = v;
}

// Byte by byte, as a 16-bit DI does it: the offset wraps within the segment.
// Out of line, so that the fast road of poke4 saves no registers.
[[gnu::noinline]] static void poke4bytes(FarPtr a, uint32_t v, uint16_t n) {
    uint16_t off = fpoff(a);
    uint32_t bytes = uint32_t(n) * 4;
    for (uint32_t i = 0; i < bytes; i++) pokeb(farp(fpseg(a), uint16_t(off + i)), uint8_t(v >> (8 * (i % 4))));
}

void poke4(FarPtr a, uint32_t v, uint16_t n) {
    uint16_t off = fpoff(a);
    uint32_t bytes = uint32_t(n) * 4;
    if (fpseg(a) != vpc::kWindowSeg || off + bytes > uint32_t(machine.profile.winsize) * 1024 ||
        machine.winbase + off + bytes > machine.vram.size()) {
        poke4bytes(a, v, n);
        return;
    }
    uint8_t* d = &machine.vram[machine.winbase + off];
    machine.drawn = true;
    if ((v & 0xFF) * 0x01010101u == v) {
        std::memset(d, int(v & 0xFF), bytes);
    } else {
        for (uint32_t i = 0; i < bytes; i += 4) std::memcpy(d + i, &v, 4);
    }
}

[[noreturn]] void hold() {
    machine.host->hold();
    std::abort();  // a host never returns from hold
}

}  // namespace bootshow
