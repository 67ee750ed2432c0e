// The DOS build's own runtime, beyond pc.h and rt.h: what the start-up,
// the seam and the small DOS programs of the tests share (the boot image's
// resident layer takes realcall from it too).
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "pc/format.h"
#include "pc/pc.h"

namespace dos {

// The program's entry, called by the start-up with the command line.
int appmain(int argc, char** argv);

// Our one segment (CS = DS = ES = SS).
uint16_t ourseg();

// The register file of realcall: the target is a far pointer, offset first.
struct RealRegs {
    bootshow::Regs regs;  // +0 ax, bx, cx, dx, si, di, bp, es, +16 carry: realcall.S reads them by offset
    uint16_t targetoff, targetseg;
    uint16_t flags;  // +22: the low byte of the flags as the call left them (carry, zero, sign)
};
static_assert(sizeof(bootshow::Regs) == 18, "realcall.S finds the call's target at realregs + 18");

// n bytes of far memory into our own.
void farread(void* to, bootshow::FarPtr from, uint16_t n);
uint16_t peekw(bootshow::FarPtr a);
uint32_t peekl(bootshow::FarPtr a);
void pokew(bootshow::FarPtr a, uint16_t v);

// printf-style formatting (pc/format.h).
using rt::format;
using rt::vformat;

// DOS handle calls; false when DOS refuses.
bool writehandle(uint16_t handle, const void* data, uint16_t n);
// Text for a DOS text stream: every "\n" goes out as "\r\n".
void writetext(uint16_t handle, const char* text, size_t n);

}  // namespace dos

// rt.h declares memcpy, memset and memcmp; GCC also calls this one.
extern "C" void* memmove(void* d, const void* s, size_t n);

extern "C" dos::RealRegs realregs;
// The arguments on the stack, whatever the calling convention of the rest.
extern "C" void realcall(uint32_t interrupt) __attribute__((regparm(0)));
