// What the raster routines share among themselves: 16-bit arithmetic that
// wraps where the machine's registers would, the midpoint circle step, the
// byte runs of the fills and the bank they lie in, and the span tables'
// memory.
#pragma once

#include <stdint.h>

#include "display/display.h"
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

// From step y on (while y grows), the offers of an arc's walk that are
// kept: bit k for the walk's offer k. A list of them ends with y = -1.
struct ArcEvent {
    int16_t y;
    uint16_t mask;
};

// The four bytes of a colour, for the four-byte stores of a fill.
inline uint32_t fillpattern(int16_t colour) { return lobyte((uint16_t)colour) * 0x01010101u; }

// n bytes of a fill from offset off of the window on, at most to its end:
// the four-byte pattern n / 4 times from off, with no alignment step, and
// where n is not a multiple of four, the four bytes that end the run once
// more (over bytes that already hold the colour); a run of fewer than four
// bytes byte by byte. Gives the offset past the run.
uint16_t fillwindow(uint16_t off, uint32_t n, uint32_t pattern);

// The linear offset of byte 0 of the bank mapped last: with the offset of a
// window address that pixaddr gave, the linear offset of that pixel.
inline uint32_t bankbase() { return (uint32_t)(uint16_t)video.curbank << 16; }

// A run of n bytes of one scan line from window offset off, that of pixel
// (x, y): up to the end of the window, and the rest from offset 0 of the
// next bank, which is mapped only when bytes are left for it.
void putrun(uint16_t off, int16_t x, int16_t y, uint16_t n, uint32_t pattern);

// A span table of rows rows from dynamic memory, or null when none can be
// had. Its byte count is a signed 16-bit value, so a table of more than 8191
// rows (or of a negative count) is never asked for.
SpanTable tableget(int16_t rows);
void tableput(SpanTable table);

}  // namespace bootshow
