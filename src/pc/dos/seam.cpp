// The seam of pc.h in real mode. Far memory is reached through FS, because
// compiled code takes ES to be DS; only inside one asm statement may ES or
// DS point elsewhere, and they are put back before it ends.
#include "pc/dos/dos.h"

using bootshow::FarPtr;
using bootshow::fpoff;
using bootshow::fpseg;

dos::RealRegs realregs;

namespace dos {

static uint16_t segment;

uint16_t ourseg() {
    if (!segment) asm("movw %%ds, %0" : "=rm"(segment));
    return segment;
}

static inline void setfs(uint16_t seg) { asm volatile("movw %0, %%fs" : : "rm"(seg)); }

uint16_t peekw(FarPtr a) {
    uint16_t v;
    setfs(fpseg(a));
    asm volatile("movw %%fs:(%1), %0" : "=r"(v) : "r"((uint32_t)fpoff(a)) : "memory");
    return v;
}

uint32_t peekl(FarPtr a) {
    uint32_t v;
    setfs(fpseg(a));
    asm volatile("movl %%fs:(%1), %0" : "=r"(v) : "r"((uint32_t)fpoff(a)) : "memory");
    return v;
}

void pokew(FarPtr a, uint16_t v) {
    setfs(fpseg(a));
    asm volatile("movw %0, %%fs:(%1)" : : "r"(v), "r"((uint32_t)fpoff(a)) : "memory");
}

void farread(void* to, FarPtr from, uint16_t n) {
    uint32_t si = fpoff(from), di = (uint32_t)(uintptr_t)to, cx = n;
    // The string instruction counts in CX and addresses with SI and DI.
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(fpseg(from))
                 : "memory");
}

static void call(uint16_t seg, uint16_t off, bootshow::Regs& r, uint32_t interrupt) {
    realregs.regs = r;
    realregs.targetseg = seg;
    realregs.targetoff = off;
    realcall(interrupt);
    r = realregs.regs;
}

}  // namespace dos

namespace bootshow {

// The vector from the interrupt table, called as INT calls it; whatever
// hooks the vector (a resident program) sees the call.
void intr(uint8_t n, Regs& r) {
    FarPtr vector = dos::peekl(farp(0, (uint16_t)(n * 4)));
    dos::call(fpseg(vector), fpoff(vector), r, 1);
}

void farcall(FarPtr fn, Regs& r) { dos::call(fpseg(fn), fpoff(fn), r, 0); }

FarPtr farptr(const void* p) { return farp(dos::ourseg(), (uint16_t)(uintptr_t)p); }

uint8_t inb(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

uint8_t peekb(FarPtr a) {
    uint8_t v;
    dos::setfs(fpseg(a));
    asm volatile("movb %%fs:(%1), %0" : "=q"(v) : "r"((uint32_t)fpoff(a)) : "memory");
    return v;
}

void hold() {
    for (;;) asm volatile("sti\n\thlt");
}

}  // namespace bootshow
