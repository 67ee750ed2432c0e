// FONTS.COM: reads every glyph of the DOS/V font service (INT 15h AX = 5000h)
// into conventional memory, where the boot tests read them out of the
// emulator: at 9000:0000 the single-byte glyphs of the codes 0 to 255
// (16 bytes each), at 7000:0000 the 32-bit FNV-1a hash of the double-byte
// glyph of every code from 8000h to FFFFh (128 KB). Status 0 when the
// service gave both read routines, 1 when not.
#include "pc/dos/dos.h"
#include "pc/rt.h"

using bootshow::farp;
using bootshow::FarPtr;
using bootshow::Regs;

namespace {

FarPtr routine(uint16_t bx, uint16_t dx) {
    Regs r{};
    r.ax = 0x5000;
    r.bx = bx;
    r.dx = dx;
    bootshow::intr(0x15, r);
    return r.carry || r.ax != 0 ? 0 : farp(r.es, r.bx);
}

uint8_t glyph[32];

void read(FarPtr fn, uint16_t code) {
    bootshow::memset(glyph, 0xAA, sizeof glyph);  // what the routine does not write shows
    Regs r{};
    r.cx = code;
    FarPtr at = bootshow::farptr(glyph);
    r.es = bootshow::fpseg(at);
    r.si = bootshow::fpoff(at);
    bootshow::farcall(fn, r);
}

uint32_t fnv(const uint8_t* p, int n) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

}  // namespace

int dos::appmain(int, char**) {
    FarPtr sbcs = routine(0x0000, 0x0810), dbcs = routine(0x0100, 0x1010);
    if (!sbcs || !dbcs) {
        bootshow::errorf("the font service gave no read routines\n");
        return 1;
    }
    for (uint16_t code = 0; code < 256; code++) {
        read(sbcs, code);
        for (uint16_t i = 0; i < 16; i++) bootshow::pokeb(farp(0x9000, (uint16_t)(code * 16 + i)), glyph[i]);
    }
    for (uint32_t code = 0x8000; code <= 0xFFFF; code++) {
        read(dbcs, (uint16_t)code);
        uint32_t h = fnv(glyph, 32), at = (code - 0x8000) * 4;
        for (uint16_t i = 0; i < 4; i++)
            bootshow::pokeb(farp((uint16_t)(0x7000 + (at >> 16) * 0x1000), (uint16_t)(at + i)), (uint8_t)(h >> (8 * i)));
    }
    return 0;
}
