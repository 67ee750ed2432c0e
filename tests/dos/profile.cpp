// PROFILE.COM: a sampling profiler for the DOS programs.
//   PROFILE.COM          stays resident and samples CS:IP at 1 kHz
//   PROFILE.COM FILE     writes the samples so far to FILE (CS:IP pairs,
//                        four bytes each) and stops sampling
#include "pc/dos/dos.h"
#include "pc/rt.h"

using bootshow::farp;
using bootshow::fpoff;
using bootshow::fpseg;
using bootshow::Regs;

extern "C" {
extern uint32_t profold;
extern uint16_t profseg, profcount, profchain;
void profhook();
extern char __resident_end[];
}

namespace {

[[noreturn]] void fail(const char* what) {
    bootshow::errorf("profile: %s\n", what);
    bootshow::quit(1);
}

void outb(uint16_t port, uint8_t v) { asm volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }

void settimer(uint16_t divisor) {
    asm volatile("cli");
    outb(0x43, 0x36);  // channel 0, both bytes, mode 3
    outb(0x40, bootshow::lobyte(divisor));
    outb(0x40, bootshow::hibyte(divisor));
    asm volatile("sti");
}

uint8_t buffer[4096];

int dump(const char* name) {
    Regs r{};
    r.ax = 0x3508;
    bootshow::intr(0x21, r);
    uint16_t seg = r.es;
    if (r.bx != (uint16_t)(uintptr_t)&profhook) fail("not resident");
    // The resident copy is this program: its data lies at the same offsets.
    uint16_t count = dos::peekw(farp(seg, (uint16_t)(uintptr_t)&profcount));
    uint16_t samples = dos::peekw(farp(seg, (uint16_t)(uintptr_t)&profseg));
    // The BIOS rate again (a divisor of 0 is 65536), and the BIOS handler.
    settimer(0);
    uint32_t old = dos::peekl(farp(seg, (uint16_t)(uintptr_t)&profold));
    asm volatile("cli");
    dos::pokew(farp(0, 0x20), fpoff(old));
    dos::pokew(farp(0, 0x22), fpseg(old));
    asm volatile("sti");

    r = Regs{};
    r.ax = 0x3C00;
    r.dx = (uint16_t)(uintptr_t)name;
    bootshow::intr(0x21, r);
    if (r.carry) fail("cannot create the file");
    uint16_t out = r.ax;
    uint32_t bytes = (uint32_t)count * 4;
    for (uint32_t at = 0; at < bytes; at += sizeof buffer) {
        uint16_t n = (uint16_t)(bytes - at < sizeof buffer ? bytes - at : sizeof buffer);
        dos::farread(buffer, farp(samples, (uint16_t)at), n);
        dos::writehandle(out, buffer, n);
    }
    r = Regs{};
    r.ax = 0x3E00;
    r.bx = out;
    bootshow::intr(0x21, r);
    return 0;
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    if (argc > 1) return dump(argv[1]);
    Regs r{};
    r.ax = 0x4800;  // 64 KB for the samples
    r.bx = 0x1000;
    bootshow::intr(0x21, r);
    if (r.carry) fail("no memory for the samples");
    profseg = r.ax;
    r = Regs{};
    r.ax = 0x3508;
    bootshow::intr(0x21, r);
    profold = farp(r.es, r.bx);
    r = Regs{};
    r.ax = 0x2508;
    r.dx = (uint16_t)(uintptr_t)&profhook;
    bootshow::intr(0x21, r);
    settimer(1193);
    r = Regs{};
    r.ax = 0x3100;
    r.dx = (uint16_t)(((uintptr_t)__resident_end + 15) >> 4);
    bootshow::intr(0x21, r);
    return 1;
}
