// What the roads comparison test and ROADS.COM both read from a call of
// arcthick: its two angles, each a 16-bit word k and a word that says how
// to take it (0: k / 1024 radians; else k / 64 of pi, the kind of angle the
// show's S figure has, which can fall exactly on an octant's border).
#pragma once

#include <stdint.h>

namespace roadcalls {

inline double arcangle(int16_t k, int16_t pi64ths) {
    return pi64ths ? (double)k / 64 * 3.141592653589793 : (double)k / 1024;
}

}  // namespace roadcalls
