// The lowest drawing layer: one pixel, a thin line, a clipped horizontal run
// and the byte run under it. Every byte goes through pixaddr, so it lands on
// the draw page; display memory is only ever written, never read.
#include "display/display.h"
#include "raster/raster.h"
#include "raster/local.h"

namespace bootshow {

FarPtr cursor;

void pset(int16_t x, int16_t y, int16_t colour) {
    // Taken as unsigned, a negative coordinate is a very large one.
    if ((uint16_t)x >= video.mode.XResolution || (uint16_t)y >= video.mode.YResolution) return;
    pokeb(pixaddr(x, y), lobyte((uint16_t)colour));
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    // Always drawn from the left end, so that both directions give the same pixels.
    if (x1 > x2) {
        int16_t t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    int16_t dx = wrap16(x2 - x1);
    int16_t dy = wrap16(y2 - y1);
    int16_t sy = 1;
    if (dy < 0) {
        dy = wrap16(-dy);
        sy = -1;
    }
    int16_t x = x1, y = y1;
    if (dx < dy) {
        int16_t err = half16(dy);
        for (uint16_t n = (uint16_t)(dy + 1); n != 0; n--) {
            pset(x, y, colour);
            y = wrap16(y + sy);
            err = wrap16(err + dx);
            if (err >= dy) {
                err = wrap16(err - dy);
                x = wrap16(x + 1);
            }
        }
    } else {
        // Also a single point and every exact diagonal.
        int16_t err = half16(dx);
        for (uint16_t n = (uint16_t)(dx + 1); n != 0; n--) {
            pset(x, y, colour);
            x = wrap16(x + 1);
            err = wrap16(err + dy);
            if (err >= dx) {
                err = wrap16(err - dx);
                y = wrap16(y + sy);
            }
        }
    }
}

void hline(int16_t x1, int16_t x2, int16_t y, int16_t colour) {
    if (x2 < x1) {
        int16_t t = x1;
        x1 = x2;
        x2 = t;
    }
    int16_t width = (int16_t)video.mode.XResolution;
    if (x1 >= width || x2 < 0) return;
    if (x1 < 0) x1 = 0;
    if (x2 >= width) x2 = wrap16(width - 1);
    if (y < 0 || (uint16_t)y >= video.mode.YResolution) return;
    spanfill(x1, y, wrap16(x2 - x1 + 1), colour);
}

// n bytes from the cursor on, the four-byte pattern n / 4 times, then its
// low byte into each of the n mod 4 bytes left; the cursor ends past the run.
// There is no alignment step.
static inline void fillbytes(uint16_t n, uint32_t pattern) {
    uint16_t seg = fpseg(cursor), off = fpoff(cursor);
    poke4(cursor, pattern, (uint16_t)(n / 4));
    off = (uint16_t)(off + (n & ~3u));
    for (uint16_t left = (uint16_t)(n % 4); left != 0; left--) {
        pokeb(farp(seg, off), (uint8_t)pattern);
        off = (uint16_t)(off + 1);
    }
    cursor = farp(seg, off);
}

// The part of a run up to the end of the window, room bytes, and the move
// of the window to the next bank; the bytes of the run that are left. Out
// of line: few runs cross a bank boundary, and the others stay short.
[[gnu::noinline]] static uint16_t fillbankend(int16_t x, int16_t y, uint16_t room, uint16_t n, uint32_t pattern) {
    fillbytes(room, pattern);
    cursor = pixaddr(wrap16(x + room), y);  // the next bank, at offset 0
    return (uint16_t)(n - room);
}

void spanfill(int16_t x, int16_t y, int16_t count, int16_t colour) {
    uint32_t pattern = lobyte((uint16_t)colour) * 0x01010101u;
    uint16_t n = (uint16_t)count;
    cursor = pixaddr(x, y);
    // Bytes left in the window; a cursor at offset 0 leaves "0", and then the
    // whole run fits. A run within one scanline crosses at most one boundary.
    uint16_t room = (uint16_t)(0x10000u - fpoff(cursor));
    if (room != 0 && n >= room) n = fillbankend(x, y, room, n, pattern);
    fillbytes(n, pattern);
}

}  // namespace bootshow
