// The thick circle: a filled ring between two midpoint circles, drawn as
// horizontal runs. Integer arithmetic only.
#include "pc/rt.h"
#include "raster/local.h"
#include "raster/raster.h"

namespace bootshow {

// The inner walk: each row keeps the x that the order below leaves there.
// Row y is written outright; row x only while it is still unwritten (0), so
// it keeps the smallest y of its iterations unless row y reaches it later.
static void innerwalk(SpanTable inner, int16_t cx, int16_t r) {
    int16_t x = r, y = 0, d = wrap16(3 - 2 * r);
    while (x >= y) {
        inner[y].x[0] = wrap16(cx - x);
        inner[y].x[1] = wrap16(cx + x);
        if (inner[x].x[0] == 0) inner[x].x[0] = wrap16(cx - y);
        if (inner[x].x[1] == 0) inner[x].x[1] = wrap16(cx + y);
        midpointstep(x, y, d);
    }
}

// The outer walk: y grows and x shrinks, so the write made last in a row is
// its outermost pixel.
static void outerwalk(SpanTable outer, int16_t cx, int16_t r) {
    int16_t x = r, y = 0, d = wrap16(3 - 2 * r);
    while (x >= y) {
        outer[y].x[1] = wrap16(cx + x);
        outer[x].x[1] = wrap16(cx + y);
        outer[x].x[0] = wrap16(cx - y);
        outer[y].x[0] = wrap16(cx - x);
        midpointstep(x, y, d);
    }
}

// Row y of the ring: one run where the hole does not reach, else the run on
// either side of it.
static void drawring(const SpanRow& in, const SpanRow& out, int16_t y, int16_t colour) {
    if (in.x[0] == 0 && in.x[1] == 0) {
        hline(out.x[0], out.x[1], y, colour);
    } else {
        hline(out.x[0], in.x[0], y, colour);
        hline(in.x[1], out.x[1], y, colour);
    }
}

void circlethick(int16_t cx, int16_t cy, int16_t rin, int16_t rout, int16_t colour) {
    // Row k of both tables serves scanlines cy - k and cy + k.
    int16_t rows = wrap16(rout + 1);
    SpanTable inner = tableget(rows);
    SpanTable outer = tableget(rows);
    if (!inner || !outer) {
        errorf("Can't alloc on function \"circlethick\".\n");
        if (outer) tableput(outer);
        if (inner) tableput(inner);
        return;
    }
    // 0 marks an inner row outside the hole.
    for (int16_t k = 0; k < rows; k++) inner[k].x[0] = inner[k].x[1] = 0;
    innerwalk(inner, cx, rin);
    outerwalk(outer, cx, rout);
    // All runs are of one colour, so their order does not change a byte:
    // they go from the top row down, the upper half first, so that the
    // window moves from bank to bank once rather than at every pair of rows.
    for (int16_t k = wrap16(rows - 1); k >= 0; k--) drawring(inner[k], outer[k], wrap16(cy - k), colour);
    for (int16_t k = 1; k < rows; k++) drawring(inner[k], outer[k], wrap16(cy + k), colour);
    tableput(outer);
    tableput(inner);
}

}  // namespace bootshow
