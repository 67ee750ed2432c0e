// The maths functions of the system as x87 instructions, for the runtimes
// without a C library (the DOS build, the UEFI application): the same
// instructions give the same results on both.
#pragma once

#include <stdint.h>

namespace x87 {

inline double sin(double x) {
    asm("fsin" : "+t"(x));
    return x;
}

inline double cos(double x) {
    asm("fcos" : "+t"(x));
    return x;
}

inline double sqrt(double x) {
    asm("fsqrt" : "+t"(x));
    return x;
}

inline double fabs(double x) {
    asm("fabs" : "+t"(x));
    return x;
}

// frndint with the rounding control set to round down.
inline double floor(double x) {
    uint16_t saved, down;
    asm volatile("fnstcw %0" : "=m"(saved));
    down = (uint16_t)((saved & ~0x0C00u) | 0x0400u);
    asm volatile("fldcw %0" : : "m"(down));
    asm volatile("frndint" : "+t"(x));
    asm volatile("fldcw %0" : : "m"(saved));
    return x;
}

// fprem reduces by at most 2^63 a step: repeat while C2 says it is partial.
inline double fmod(double x, double y) {
    asm("1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x0400, %%ax\n\tjnz 1b" : "+t"(x) : "u"(y) : "ax");
    return x;
}

}  // namespace x87
