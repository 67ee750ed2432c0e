// The four-corner fill, rectangles and the page clear. A four-corner fill
// walks the outline's edges into a span table, one pair of x values per
// scanline, and draws each scanline as one run clipped as hline clips it; a
// rectangle needs no edges, and whole scan lines that follow each other in
// display memory are one run up to each bank's end.
#include "display/display.h"
#include "pc/rt.h"
#include "raster/local.h"
#include "raster/raster.h"
#ifdef BOOTSHOW_DOS
#include "raster/dos/loops.h"
#endif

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
#ifdef BOOTSHOW_DOS
        dosloops::steepedge(&table[row].x[column], (uint16_t)(dy + 1), x, err, dx, dy, sx);
#else
        for (uint16_t n = (uint16_t)(dy + 1); n != 0; n--) {
            table[row].x[column] = x;
            row = wrap16(row + 1);
            err = wrap16(err + dx);
            if (err >= dy) {
                err = wrap16(err - dy);
                x = wrap16(x + sx);
            }
        }
#endif
    } else {
        // Shallow: every x of a scanline's run is stored in turn, so the row
        // keeps the run's end in the direction of travel.
        int16_t err = half16(dx);
#ifdef BOOTSHOW_DOS
        dosloops::shallowedge(&table[row].x[column], (uint16_t)(dx + 1), x, err, dx, dy, sx);
#else
        for (uint16_t n = (uint16_t)(dx + 1); n != 0; n--) {
            table[row].x[column] = x;
            x = wrap16(x + sx);
            err = wrap16(err + dy);
            if (err >= dx) {
                err = wrap16(err - dx);
                row = wrap16(row + 1);
            }
        }
#endif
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

// Runs on scan lines from the top down. The linear offset of the row in
// hand steps one scan line a row, and a run's address comes from pixaddr
// only for the first run and for a run in a bank other than the one mapped.
struct RowWalk {
    uint32_t rowbase = 0;  // the linear offset of x = 0 on the row in hand, once based
    bool based = false;
};

// The window offset of pixel (x, y) on the row in hand.
static inline uint16_t rowoffset(RowWalk& w, int16_t x, int16_t y) {
    if (w.based) {
        uint32_t inbank = w.rowbase + (uint16_t)x - bankbase();
        if (inbank <= 0xFFFF) return (uint16_t)inbank;
    }
    uint16_t off = fpoff(pixaddr(x, y));
    w.rowbase = bankbase() + off - (uint16_t)x;
    w.based = true;
    return off;
}

// The span table of a shape h rows high below its top row, or none (with
// the message) when it cannot be had. A height that wraps to -1 would ask
// for a table of no rows, which the edges would then write past: it is as
// far beyond a table as 8192 rows are.
static SpanTable shapetable(int16_t h) {
    SpanTable table = h >= 0 ? tableget(wrap16(h + 1)) : nullptr;
    if (!table) errorf("Can't alloc on function \"boxfill\".\n");
    return table;
}

// Each row of the table as hline draws it, its two ends in either order and
// clipped to the page. The rows lie one scan line apart, and so do their
// addresses.
static void drawtable(const SpanRow* table, int16_t top, int16_t h, int16_t colour) {
    const int16_t width = (int16_t)video.mode.XResolution, height = (int16_t)video.mode.YResolution;
    const uint32_t pattern = fillpattern(colour);
    // The rows on the page: top + i from 0 to height - 1.
    int32_t first = top < 0 ? -(int32_t)top : 0;
    int32_t last = (int32_t)top + h >= height ? (int32_t)height - 1 - top : h;
    RowWalk w;
    for (int32_t i = first; i <= last; i++, w.rowbase += video.pitch) {
#ifdef BOOTSHOW_DOS
        // Once a bank is mapped, the rows that lie in it are drawn in assembly.
        if (w.based) {
            int32_t base = (int32_t)(w.rowbase - bankbase());
            uint16_t done = dosloops::tablerows(video.mode.WinASegment, &table[i], (uint16_t)(last - i + 1), base,
                                                video.pitch, width, pattern);
            i += done;
            w.rowbase += (uint32_t)done * video.pitch;
            if (i > last) break;
        }
#endif
        int16_t x1 = table[i].x[0], x2 = table[i].x[1], y = (int16_t)(top + i);
        if (x2 < x1) {
            int16_t t = x1;
            x1 = x2;
            x2 = t;
        }
        if (x1 >= width || x2 < 0) continue;
        if (x1 < 0) x1 = 0;
        if (x2 >= width) x2 = wrap16(width - 1);
        putrun(rowoffset(w, x1, y), x1, y, (uint16_t)(x2 - x1 + 1), pattern);
    }
}

// Rows top to bottom from x = left to right, all on the page.
static void fillrows(int16_t left, int16_t right, int16_t top, int16_t bottom, uint32_t pattern) {
    uint16_t n = (uint16_t)(right - left + 1);
    RowWalk w;
    for (int16_t y = top; y <= bottom; y = wrap16(y + 1), w.rowbase += video.pitch) {
#ifdef BOOTSHOW_DOS
        // Once a bank is mapped, the rows that lie in it are drawn in assembly.
        if (w.based && n >= 4) {
            int32_t base = (int32_t)(w.rowbase + (uint16_t)left - bankbase());
            uint16_t done =
                dosloops::blockrows(video.mode.WinASegment, (uint16_t)(bottom - y + 1), base, video.pitch, n, pattern);
            y = wrap16(y + done);
            w.rowbase += (uint32_t)done * video.pitch;
            if (y > bottom || y < top) break;
        }
#endif
        putrun(rowoffset(w, left, y), left, y, n, pattern);
    }
}

// Whole scan lines top to bottom where they follow each other in display
// memory without a gap: one run of stores up to each bank's end.
static void fillblock(int16_t top, int16_t bottom, uint32_t pattern) {
    const uint32_t pitch = video.pitch;
    uint32_t left = (uint32_t)(bottom - top + 1) * pitch, done = 0;
    uint16_t off = fpoff(pixaddr(0, top));
    for (;;) {
        uint32_t room = 0x10000u - off;
        if (left <= room) break;
        fillwindow(off, room, pattern);
        left -= room;
        done += room;
        off = fpoff(pixaddr((int16_t)(done % pitch), (int16_t)(top + done / pitch)));
    }
    fillwindow(off, left, pattern);
}

// The rectangle's rows clipped as hline clips them.
static void fillrect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    int16_t left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    int16_t top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    int16_t width = (int16_t)video.mode.XResolution, height = (int16_t)video.mode.YResolution;
    if (left >= width || right < 0 || bottom < 0 || top >= height) return;
    if (left < 0) left = 0;
    if (right >= width) right = wrap16(width - 1);
    if (top < 0) top = 0;
    if (bottom >= height) bottom = wrap16(height - 1);
    uint32_t pattern = fillpattern(colour);
    if (left == 0 && right == wrap16(width - 1) && video.pitch == video.mode.XResolution)
        fillblock(top, bottom, pattern);
    else
        fillrows(left, right, top, bottom, pattern);
}

void boxfill(Quad& q, int16_t colour) {
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 4; j++)
            if (q.y[i] > q.y[j]) swapcorners(q, i, j);
    // One pass only: three corners on one scanline can stay out of x order.
    for (int i = 0; i < 3; i++)
        if (q.y[i] == q.y[i + 1] && q.x[i] > q.x[i + 1]) swapcorners(q, i, i + 1);

    int16_t h = wrap16(q.y[3] - q.y[0]);
    SpanTable table = shapetable(h);
    if (!table) return;
    // An upright rectangle: every row runs from x0 to x1, without its edges walked.
    if (q.y[0] == q.y[1] && q.y[2] == q.y[3] && q.x[0] == q.x[2] && q.x[1] == q.x[3]) {
        tableput(table);
        fillrect(q.x[0], q.y[0], q.x[1], q.y[3], colour);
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
    drawtable(table, q.y[0], h, colour);
    tableput(table);
}

// A rectangle is what boxfill makes of its four corners: every scan line
// from the top to the bottom y between the two x values. It asks for the
// span table that boxfill would, so that without the memory it reports and
// draws nothing as boxfill does.
void rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    SpanTable table = shapetable(y1 < y2 ? wrap16(y2 - y1) : wrap16(y1 - y2));
    if (!table) return;
    tableput(table);
    fillrect(x1, y1, x2, y2, colour);
}

void gcls(int16_t colour) {
    int16_t right = wrap16(video.mode.XResolution - 1);
    int16_t bottom = wrap16(video.mode.YResolution - 1);
    setdrawpage(1);
    rectfill(0, 0, right, bottom, colour);
    setdrawpage(0);
    rectfill(0, 0, right, bottom, colour);
    showpage(0);
}

}  // namespace bootshow
