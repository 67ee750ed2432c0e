// What compiled code calls by name: the string functions and the 64-bit
// division helpers of a 32-bit target. This file is compiled without the
// link-time optimisation, so that these stay for the calls that the final
// code generation makes.
#include <stddef.h>
#include <stdint.h>

// ---- the 64-bit division helpers, as shift-and-subtract long division ----

static uint64_t divmod(uint64_t n, uint64_t d, uint64_t* rem) {
    if (d == 0) {  // as the hardware would have it, short of the fault: no quotient
        if (rem) *rem = n;
        return ~(uint64_t)0;
    }
    uint64_t q = 0, r = 0;
    for (int bit = 63; bit >= 0; bit--) {
        r = r << 1 | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= (uint64_t)1 << bit;
        }
    }
    if (rem) *rem = r;
    return q;
}

static uint64_t magnitude(int64_t v) { return v < 0 ? 0 - (uint64_t)v : (uint64_t)v; }

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) { return divmod(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    divmod(n, d, &r);
    return r;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) { return divmod(n, d, rem); }

int64_t __divdi3(int64_t n, int64_t d) {
    uint64_t q = divmod(magnitude(n), magnitude(d), nullptr);
    return (int64_t)((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __moddi3(int64_t n, int64_t d) {
    uint64_t r;
    divmod(magnitude(n), magnitude(d), &r);
    return (int64_t)(n < 0 ? 0 - r : r);
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) {
    uint64_t r;
    uint64_t q = divmod(magnitude(n), magnitude(d), &r);
    if (rem) *rem = (int64_t)(n < 0 ? 0 - r : r);
    return (int64_t)((n < 0) != (d < 0) ? 0 - q : q);
}
}

// ---- string functions ---------------------------------------------------
// String instructions address with SI and DI and count in CX: every count
// here stays below 65536 (a near block is smaller than the segment).

extern "C" void* memcpy(void* d, const void* s, size_t n) {
    uint32_t di = (uint32_t)(uintptr_t)d, si = (uint32_t)(uintptr_t)s, words = n >> 2, rest = n & 3;
    asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                 : "+D"(di), "+S"(si), "+c"(words)
                 : "r"(rest)
                 : "memory");
    return d;
}

extern "C" void* memmove(void* d, const void* s, size_t n) {
    if ((uintptr_t)d <= (uintptr_t)s || (uintptr_t)d >= (uintptr_t)s + n) return memcpy(d, s, n);
    // Overlapping with d above s: copy downwards.
    uint32_t di = (uint32_t)(uintptr_t)d + n - 1, si = (uint32_t)(uintptr_t)s + n - 1, cx = n;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
    return d;
}

extern "C" void* memset(void* d, int c, size_t n) {
    uint32_t v = (uint8_t)c * 0x01010101u;
    uint32_t di = (uint32_t)(uintptr_t)d, words = n >> 2, rest = n & 3;
    asm volatile("rep stosl\n\tmovl %2, %%ecx\n\trep stosb" : "+D"(di), "+c"(words) : "r"(rest), "a"(v) : "memory");
    return d;
}

extern "C" int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* p = (const uint8_t*)a;
    const uint8_t* q = (const uint8_t*)b;
    for (; n; n--, p++, q++)
        if (*p != *q) return (int)*p - (int)*q;
    return 0;
}
