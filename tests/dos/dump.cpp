// DUMP.COM FILE: what the display holds, read back through the BIOS, into
// FILE: both pages of mode 0x101 as display memory has them (2 x 307200
// bytes, read through window A bank by bank), the DAC registers 0 to 255
// (768 bytes of 6-bit levels), the VGA BIOS 8 x 16 font (4096 bytes), and
// two words: the current VBE mode and the first displayed scan line.
#include "pc/dos/dos.h"
#include "pc/rt.h"
#include "pc/vbe.h"

using bootshow::farp;
using bootshow::farptr;
using bootshow::fpoff;
using bootshow::fpseg;
using bootshow::Regs;

namespace {

bootshow::ModeInfoBlock info;
uint8_t chunk[16384];
uint16_t out;

[[noreturn]] void fail(const char* what) {
    bootshow::errorf("dump: %s\n", what);
    bootshow::quit(1);
}

void put(const void* data, uint16_t n) {
    if (!dos::writehandle(out, data, n)) fail("cannot write the file");
}

void pointat(Regs& r, const void* p) {
    bootshow::FarPtr a = farptr(p);
    r.es = fpseg(a);
    r.di = fpoff(a);
}

void setwindow(uint16_t position) {
    Regs r{};
    r.ax = 0x4F05;
    r.bx = 0;
    r.dx = position;
    bootshow::intr(0x10, r);
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    if (argc < 2) fail("usage: DUMP FILE");
    Regs r{};
    r.ax = 0x3C00;
    r.dx = (uint16_t)(uintptr_t)argv[1];
    bootshow::intr(0x21, r);
    if (r.carry) fail("cannot create the file");
    out = r.ax;

    r = Regs{};
    r.ax = 0x4F01;
    r.cx = bootshow::kVesaMode;
    pointat(r, &info);
    bootshow::intr(0x10, r);
    if (r.ax != bootshow::kVbeOk || info.WinGranularity == 0) fail("no VBE mode information");

    const uint32_t pages = 2 * (uint32_t)info.YResolution * info.BytesPerScanLine;
    for (uint32_t at = 0; at < pages; at += sizeof chunk) {
        setwindow((uint16_t)((at >> 16) * (64 / info.WinGranularity)));
        uint32_t n = pages - at < sizeof chunk ? pages - at : sizeof chunk;
        farread(chunk, farp(info.WinASegment, (uint16_t)at), (uint16_t)n);
        put(chunk, (uint16_t)n);
    }

    r = Regs{};
    r.ax = 0x1017;  // read a block of DAC registers
    r.bx = 0;
    r.cx = 256;
    bootshow::FarPtr dac = farptr(chunk);
    r.es = fpseg(dac);
    r.dx = fpoff(dac);
    bootshow::intr(0x10, r);
    put(chunk, 768);

    r = Regs{};
    r.ax = 0x1130;
    r.bx = 0x0600;  // the 8 x 16 font
    bootshow::intr(0x10, r);
    farread(chunk, farp(r.es, r.bp), 4096);
    put(chunk, 4096);

    uint16_t state[2];
    r = Regs{};
    r.ax = 0x4F03;
    bootshow::intr(0x10, r);
    state[0] = r.ax == bootshow::kVbeOk ? r.bx : 0xFFFF;
    r = Regs{};
    r.ax = 0x4F07;
    r.bx = 0x0001;  // get display start
    bootshow::intr(0x10, r);
    state[1] = r.ax == bootshow::kVbeOk ? r.dx : 0xFFFF;
    put(state, sizeof state);

    r = Regs{};
    r.ax = 0x3E00;
    r.bx = out;
    bootshow::intr(0x21, r);
    return 0;
}
