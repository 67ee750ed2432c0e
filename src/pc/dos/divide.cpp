// The 64-bit division helpers that GCC calls on a 32-bit target, as
// shift-and-subtract long division (no 64-bit division of their own).
#include <stdint.h>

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
