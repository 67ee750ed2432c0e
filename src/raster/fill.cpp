// The four-corner fill, rectangles and the page clear. A fill walks the
// outline's edges into a span table, one pair of x values per scanline, and
// draws each scanline as one hline run.
#include "display/display.h"
#include "pc/rt.h"
#include "raster/local.h"
#include "raster/raster.h"

namespace bootshow {

SpanTable tableget(int16_t rows) {
    if (rows < 0 || rows > 8191) return nullptr;
    return (SpanTable)memget((uint16_t)(rows * 4));
}

void tableput(SpanTable table) { memput(table); }

void edgescan(int16_t xa, int16_t ya, int16_t xb, int16_t yb, SpanTable table, int16_t column, int16_t row) {
    if (ya == yb) return;
    int16_t dy = wrap16(yb - ya);
    int16_t dx = wrap16(xb - xa);
    int16_t sx = 1;
    if (dx < 0) {
        dx = wrap16(-dx);
        sx = -1;
    }
    int16_t x = xa;
    if (dx < dy) {
        // Steep: one x per scanline.
        int16_t err = half16(dy);
        for (uint16_t n = (uint16_t)(dy + 1); n != 0; n--) {
            table[row].x[column] = x;
            row = wrap16(row + 1);
            err = wrap16(err + dx);
            if (err >= dy) {
                err = wrap16(err - dy);
                x = wrap16(x + sx);
            }
        }
    } else {
        // Shallow: every x of a scanline's run is stored in turn, so the row
        // keeps the run's end in the direction of travel.
        int16_t err = half16(dx);
        for (uint16_t n = (uint16_t)(dx + 1); n != 0; n--) {
            table[row].x[column] = x;
            x = wrap16(x + sx);
            err = wrap16(err + dy);
            if (err >= dx) {
                err = wrap16(err - dx);
                row = wrap16(row + 1);
            }
        }
    }
}

static void swapcorners(Quad& q, int i, int j) {
    int16_t t = q.x[i];
    q.x[i] = q.x[j];
    q.x[j] = t;
    t = q.y[i];
    q.y[i] = q.y[j];
    q.y[j] = t;
}

void boxfill(Quad& q, int16_t colour) {
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 4; j++)
            if (q.y[i] > q.y[j]) swapcorners(q, i, j);
    // One pass only: three corners on one scanline can stay out of x order.
    for (int i = 0; i < 3; i++)
        if (q.y[i] == q.y[i + 1] && q.x[i] > q.x[i + 1]) swapcorners(q, i, i + 1);

    int16_t h = wrap16(q.y[3] - q.y[0]);
    SpanTable table = tableget(wrap16(h + 1));
    if (!table) {
        errorf("Can't alloc on function \"boxfill\".\n");
        return;
    }
    if (h == 0) {
        // All four corners on one scanline: no edge writes the row, so it
        // gets the run from the smallest to the largest x.
        int16_t lo = q.x[0], hi = q.x[0];
        for (int i = 1; i < 4; i++) {
            if (q.x[i] < lo) lo = q.x[i];
            if (q.x[i] > hi) hi = q.x[i];
        }
        table[0].x[0] = lo;
        table[0].x[1] = hi;
    }
    // Column 1: top -> corner 1 -> bottom; column 0: top -> corner 2 -> bottom.
    edgescan(q.x[0], q.y[0], q.x[1], q.y[1], table, 1, 0);
    edgescan(q.x[0], q.y[0], q.x[2], q.y[2], table, 0, 0);
    edgescan(q.x[1], q.y[1], q.x[3], q.y[3], table, 1, wrap16(q.y[1] - q.y[0]));
    edgescan(q.x[2], q.y[2], q.x[3], q.y[3], table, 0, wrap16(q.y[2] - q.y[0]));
    for (int16_t i = 0; i <= h; i++) hline(table[i].x[0], table[i].x[1], wrap16(q.y[0] + i), colour);
    tableput(table);
}

void rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    Quad q = {{x1, x2, x1, x2}, {y1, y1, y2, y2}};
    boxfill(q, colour);
}

void gcls(int16_t colour) {
    int16_t right = wrap16(video.mode.XResolution - 1);
    int16_t bottom = wrap16(video.mode.YResolution - 1);
    Quad q = {{0, right, 0, right}, {0, 0, bottom, bottom}};
    setdrawpage(1);
    boxfill(q, colour);
    setdrawpage(0);
    boxfill(q, colour);
    showpage(0);
}

}  // namespace bootshow
