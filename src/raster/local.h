// What the raster routines share among themselves: 16-bit arithmetic that
// wraps where the machine's registers would, the midpoint circle step, and
// the span tables' memory.
#pragma once

#include <stdint.h>

#include "raster/raster.h"

namespace bootshow {

// A sum or difference taken modulo 2^16, as a 16-bit register keeps it.
inline int16_t wrap16(int32_t v) { return (int16_t)(uint16_t)(uint32_t)v; }
// v / 2 rounded down (an arithmetic shift).
inline int16_t half16(int16_t v) { return (int16_t)(v >> 1); }

// The midpoint circle walk of one octant starts at (r, 0) with d = 3 - 2r
// and runs while x >= y; each step moves y on, and x in when d says so.
inline void midpointstep(int16_t& x, int16_t& y, int16_t& d) {
    if (d >= 0) {
        x = wrap16(x - 1);
        d = wrap16(d - 4 * x);
    }
    y = wrap16(y + 1);
    d = wrap16(d + 4 * y + 2);
}

// A span table of rows rows from dynamic memory, or null when none can be
// had. Its byte count is a signed 16-bit value, so a table of more than 8191
// rows (or of a negative count) is never asked for.
SpanTable tableget(int16_t rows);
void tableput(SpanTable table);

}  // namespace bootshow
