// The seam's writes to far memory in real mode, inline so that a drawing
// loop stores its pixel without a call, and the window function's call,
// inline so that a bank switch costs a far call and not farcall's trip
// through the register file of realcall. Far memory is reached through FS,
// because compiled code takes ES to be DS; ES is changed only inside one asm
// statement and put back before it ends.
#pragma once

#include <stdint.h>

namespace bootshow {

// The offset goes in BX, SI or DI, the registers that a 16-bit address can use.
inline void pokeb(FarPtr a, uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%w2)" : : "rm"(fpseg(a)), "q"(v), "bSD"(fpoff(a)) : "memory");
}

// One string store of n double words; DI wraps within the segment as the
// 16-bit address it is. With CX = 0 it stores nothing.
inline void poke4(FarPtr a, uint32_t v, uint16_t n) {
    uint32_t di = fpoff(a), cx = n;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosl\n\tpopw %%es"
                 : "+D"(di), "+c"(cx)
                 : "a"(v), "r"(fpseg(a))
                 : "memory");
}

// The window function keeps every register but AX and DX; BP, DS and ES
// are kept here all the same, as realcall keeps them, and the direction
// flag is cleared afterwards as realcall clears it. The target is read
// through CS from a static, whose address does not move with SP.
inline void setwindow(FarPtr fn, uint16_t position) {
    static FarPtr target;
    target = fn;
    uint16_t ax = 0x4F05, bx = 0;  // the VBE call, and window A
    asm volatile(
        "pushw %%bp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "lcallw *%%cs:%[target]\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popw %%bp\n\t"
        "cld"
        : "+a"(ax), "+b"(bx), "+d"(position)
        : [target] "m"(target)
        : "cx", "si", "di", "memory", "cc");
}

}  // namespace bootshow
