// The thick arc: the part of a ring between two angles, filled. The two
// circles are walked with the midpoint walk keeping only the pixels inside
// the angle range, the two radial ends are walked as straight edges, and
// every scanline is drawn as at most two runs. Angles grow clockwise on the
// screen, because y grows downwards.
#include "pc/rt.h"
#include "raster/local.h"
#include "raster/raster.h"
#ifdef BOOTSHOW_DOS
#include "raster/dos/loops.h"
#endif

namespace bootshow {

static const double kHalfSqrt2 = 0.7071067811865476;  // 1 / sqrt(2)
static const double kPi = 3.141592653589793;
static const double kHalfPi = 1.5707963267948966;
static const double kQuarterPi = 0.7853981633974483;
static const double kTwoPi = 6.283185307179586;
static const int16_t kEmpty = (int16_t)0x8000;

int16_t iround(double x) {
    // The sum is rounded to a double before it is truncated (on the x87 it
    // must go through memory for that), so the largest double below one
    // half gives 1.
    volatile double t = x < 0 ? x - 0.5 : x + 0.5;
    return (int16_t)(uint16_t)(int32_t)t;
}

// One end point of the arc of radius r at angle a, as an offset from the
// centre: the coordinate that changes fast near a comes from the sine or
// cosine, the other from the circle's equation.
static void arcpoint(double a, int16_t r, int16_t& px, int16_t& py) {
    double rr = (double)((int32_t)r * r);
    if (fabs(sin(a)) <= kHalfSqrt2) {
        double t = r * sin(a);
        py = iround(t);
        px = iround(sqrt(rr - t * t));
        if (cos(a) < 0) px = wrap16(-px);
    } else {
        double t = r * cos(a);
        px = iround(t);
        py = iround(sqrt(rr - t * t));
        if (a > kPi) py = wrap16(-py);
    }
}

void arcends(double a0, double a1, int16_t r, int16_t& xs, int16_t& ys, int16_t& xe, int16_t& ye) {
    arcpoint(a0, r, xs, ys);
    arcpoint(a1, r, xe, ye);
}

void spanput(int16_t x, int16_t, int16_t, int16_t column, int16_t row, SpanTable table) { table[row].x[column] = x; }

// The pixel coordinate that varies along the octant of a: x near the
// vertical, y near the horizontal.
static int16_t threshold(double a, int16_t r) {
    if (fabs(sin(a)) > kHalfSqrt2) return iround(r * cos(a));
    return iround(r * sin(a));
}

// The octant of an angle in [0, 2pi). An angle that rounds to 2pi gives 8,
// an octant beyond the last that no pixel belongs to; the flag arrays have a
// cell for it.
static int octantof(double a) {
    double i = floor(a / kQuarterPi);
    if (i < 0) return 0;
    if (i > 8) return 8;
    return (int)i;
}

// Octant flags: 0 not drawn, 1 whole octant; bit value 2 asks for the start
// test, bit value 4 for the end test.
enum { kStartTest = 2, kEndTest = 4 };

static void scanflags(double a0, double a1, int8_t flags[9]) {
    for (int k = 0; k < 9; k++) flags[k] = 1;
    int i = octantof(a0);
    if (fmod(a0, kQuarterPi) != 0) flags[i] = (int8_t)(flags[i] + kStartTest);
    for (int k = 0; k < i; k++) flags[k] = 0;
    i = octantof(a1);
    if (fmod(a1, kQuarterPi) != 0) flags[i] = (int8_t)(flags[i] + kEndTest);
    else flags[i] = 0;
    for (int k = i + 1; k < 9; k++) flags[k] = 0;
}

static void wrapflags(double a0, double a1, int8_t flags[9]) {
    for (int k = 0; k < 9; k++) flags[k] = 0;
    int i = octantof(a0);
    if (fmod(a0, kQuarterPi) != 0) flags[i] = (int8_t)(flags[i] + kStartTest);
    else flags[i] = 1;
    for (int k = i + 1; k < 9; k++) flags[k] = 1;
    i = octantof(a1);
    if (fmod(a1, kQuarterPi) != 0) flags[i] = (int8_t)(flags[i] + kEndTest);
    for (int k = 0; k < i; k++) flags[k] = 1;
}

// What one walk needs: where the pixels go and which of them to keep.
struct ArcWalk {
    int16_t cx, cy, r, colour;
    SpanTable table;  // the sink is spanput with a table, pset without
    bool wrap;        // the range passes through angle 0
    int16_t s0, s1;   // start and end thresholds
    int8_t flags[9];
};

// Whether the walk keeps the point of an octant at step y: the start and
// end tests of its octant (none where its flag asks for none).
static bool keeps(const ArcWalk& w, int octant, int16_t y) {
    const int16_t ny = wrap16(-y), s0 = w.s0, s1 = w.s1;
    bool start, end;
    switch (octant) {
        case 0:
        case 6: start = y >= s0, end = y <= s1; break;
        case 1:
        case 3: start = y <= s0, end = y >= s1; break;
        case 2:
        case 4: start = ny <= s0, end = w.wrap ? ny >= s1 : y <= s1; break;
        default: start = ny >= s0, end = w.wrap ? ny <= s1 : y >= s1; break;  // 5 and 7
    }
    int8_t f = w.flags[octant];
    if (w.wrap) return f == 1 || ((f & kStartTest) && start) || ((f & kEndTest) && end);
    return f != 0 && (!(f & kStartTest) || start) && (!(f & kEndTest) || end);
}

// The octants of a step's eight offers, in arcwalk's order.
static const int8_t kOfferOctants[8] = {5, 6, 4, 7, 3, 0, 2, 1};

// What the walk keeps changes only where a start or end test turns, at
// y = s, s + 1, -s or 1 - s of either threshold: from each of those on the
// mask of the offers kept (bit k for offer k) holds until the next. The
// list ends with y = -1, which the walk never reaches. An octant outside
// the range keeps none of its points.
static void keepevents(const ArcWalk& w, ArcEvent events[10]) {
    int32_t at[9] = {0}, n = 1;
    const int32_t thresholds[2] = {w.s0, w.s1};
    for (int32_t s : thresholds) {
        const int32_t turns[4] = {s, s + 1, -s, 1 - s};
        for (int32_t y : turns)
            if (y > 0 && y < 0x7FFF) at[n++] = y;
    }
    for (int32_t i = 1; i < n; i++)  // sorted, each once
        for (int32_t j = i; j > 0 && at[j - 1] >= at[j]; j--) {
            int32_t t = at[j];
            at[j] = at[j - 1];
            at[j - 1] = t;
        }
    int16_t m = 0;
    for (int32_t i = 0; i < n; i++) {
        if (i > 0 && at[i] == at[i - 1]) continue;
        uint16_t mask = 0;
        for (int k = 0; k < 8; k++)
            if (w.flags[kOfferOctants[k]] != 0 && keeps(w, kOfferOctants[k], (int16_t)at[i])) mask |= 1u << k;
        events[m].y = (int16_t)at[i];
        events[m++].mask = mask;
    }
    events[m].y = -1;
    events[m].mask = 0;
}

// A point kept: into the table, or onto the page. Called, not inlined at
// each of the eight offers, which keeps BOOTSHOW.COM small.
[[gnu::noinline]] static void kept(const ArcWalk& w, int16_t x, int16_t column, int16_t row) {
    if (w.table) spanput(x, 0, w.colour, column, row, w.table);
    else pset(x, wrap16(w.cy - w.r + row), w.colour);
}

// Offer k of a step, where the mask keeps it.
static inline void offer(const ArcWalk& w, uint16_t mask, int k, int16_t x, int16_t column, int16_t row) {
    if (mask >> k & 1) kept(w, x, column, row);
}

// The midpoint walk of one octant, each point offered for the eight octants
// in kOfferOctants' order. A pixel on the border of two octants is offered for both.
static void arcwalk(const ArcWalk& w) {
    const int16_t cx = w.cx, r = w.r;
    ArcEvent events[10];
    keepevents(w, events);
#ifdef BOOTSHOW_DOS
    if (w.table) {
        dosloops::arctable(w.table, cx, r, events);
        return;
    }
#endif
    const ArcEvent* next = events;
    uint16_t mask = 0;
    int16_t x = r, y = 0, d = wrap16(3 - 2 * r);
    while (x >= y) {
        if (y == next->y) mask = next++->mask;
        const int16_t up = wrap16(r - x), upnear = wrap16(r - y), downnear = wrap16(r + y), down = wrap16(r + x);
        offer(w, mask, 0, wrap16(cx - y), 0, up);
        offer(w, mask, 1, wrap16(cx + y), 1, up);
        offer(w, mask, 2, wrap16(cx - x), 0, upnear);
        offer(w, mask, 3, wrap16(cx + x), 1, upnear);
        offer(w, mask, 4, wrap16(cx - x), 0, downnear);
        offer(w, mask, 5, wrap16(cx + x), 1, downnear);
        offer(w, mask, 6, wrap16(cx - y), 0, down);
        offer(w, mask, 7, wrap16(cx + y), 1, down);
        midpointstep(x, y, d);
    }
}

void arcscan(int16_t cx, int16_t cy, double a0, double a1, int16_t r, int16_t colour, SpanTable table) {
    ArcWalk w = {cx, cy, r, colour, table, false, threshold(a0, r), threshold(a1, r), {}};
    if (w.s1 < 0) w.s1 = wrap16(-w.s1);  // the end tests of this scanner take the magnitude
    scanflags(a0, a1, w.flags);
    arcwalk(w);
}

void arcscanwrap(int16_t cx, int16_t cy, double a0, double a1, int16_t r, int16_t colour, SpanTable table) {
    ArcWalk w = {cx, cy, r, colour, table, true, threshold(a0, r), threshold(a1, r), {}};
    wrapflags(a0, a1, w.flags);
    arcwalk(w);
}

// The quadrant of an angle in [0, 2pi); one that rounds to 2pi counts as
// quadrant 3, where its end edge is horizontal and stores nothing.
static int quadrantof(double a) {
    double q = floor(a / kHalfPi);
    if (q < 0) return 0;
    if (q > 3) return 3;
    return (int)q;
}

// The radial end edges into the tables, each walked from its upper point:
// on the lower half the inner point is the upper one, on the upper half the outer.
static void endedges(int16_t cx, int16_t cy, double a0, double a1, int16_t rin, int16_t rout, SpanTable inner,
                     SpanTable outer) {
    int16_t xos, yos, xoe, yoe, xis, yis, xie, yie;
    arcends(a0, a1, rout, xos, yos, xoe, yoe);
    arcends(a0, a1, rin, xis, yis, xie, yie);
    int16_t ixs = wrap16(cx + xis), iys = wrap16(cy + yis), oxs = wrap16(cx + xos), oys = wrap16(cy + yos);
    int16_t ixe = wrap16(cx + xie), iye = wrap16(cy + yie), oxe = wrap16(cx + xoe), oye = wrap16(cy + yoe);
    switch (quadrantof(a0)) {
        case 0: edgescan(ixs, iys, oxs, oys, outer, 1, wrap16(rout + yis)); break;
        case 1: edgescan(ixs, iys, oxs, oys, inner, 0, wrap16(rout + yis)); break;
        case 2: edgescan(oxs, oys, ixs, iys, outer, 0, wrap16(rout + yos)); break;
        default: edgescan(oxs, oys, ixs, iys, inner, 1, wrap16(rout + yos)); break;
    }
    switch (quadrantof(a1)) {
        case 0: edgescan(ixe, iye, oxe, oye, inner, 1, wrap16(rout + yie)); break;
        case 1: edgescan(ixe, iye, oxe, oye, outer, 0, wrap16(rout + yie)); break;
        case 2: edgescan(oxe, oye, ixe, iye, inner, 0, wrap16(rout + yoe)); break;
        default: edgescan(oxe, oye, ixe, iye, outer, 1, wrap16(rout + yoe)); break;
    }
}

// Row k is scanline cy - rout + k. A row the inner circle does not reach is
// one run between the outer ends; any other row is the run from each outer
// end to the inner one. A run with an end missing is not drawn.
static void drawrows(const SpanRow* inner, const SpanRow* outer, int16_t rows, int16_t cy, int16_t rout,
                     int16_t colour) {
    for (int16_t k = 0; k < rows; k++) {
        int16_t y = wrap16(cy - rout + k);
        const SpanRow& in = inner[k];
        const SpanRow& out = outer[k];
        if (in.x[0] == kEmpty && in.x[1] == kEmpty) {
            if (out.x[0] != kEmpty && out.x[1] != kEmpty) hline(out.x[0], out.x[1], y, colour);
        } else {
            if (out.x[0] != kEmpty && in.x[0] != kEmpty) hline(out.x[0], in.x[0], y, colour);
            if (in.x[1] != kEmpty && out.x[1] != kEmpty) hline(in.x[1], out.x[1], y, colour);
        }
    }
}

void arcthick(int16_t cx, int16_t cy, double a0, double a1, int16_t rin, int16_t rout, int16_t colour) {
    if (a0 < 0) a0 += kTwoPi;
    if (a1 < 0) a1 += kTwoPi;
    // Row k of both tables is scanline cy - rout + k.
    int16_t rows = wrap16(2 * rout + 1);
    SpanTable inner = tableget(rows);
    SpanTable outer = tableget(rows);
    if (!inner || !outer) {
        errorf("Can't alloc on function \"arcthick\".\n");
        if (outer) tableput(outer);
        if (inner) tableput(inner);
        return;
    }
    for (int16_t k = 0; k < rows; k++) inner[k].x[0] = inner[k].x[1] = outer[k].x[0] = outer[k].x[1] = kEmpty;

    bool wrap = a0 > a1;
    void (*scanner)(int16_t, int16_t, double, double, int16_t, int16_t, SpanTable) = wrap ? arcscanwrap : arcscan;
    scanner(cx, cy, a0, a1, rout, colour, outer);
    // The inner scan's row 0 is scanline cy - rin: row rout - rin of the table.
    scanner(cx, cy, a0, a1, rin, colour, inner + wrap16(rout - rin));

    endedges(cx, cy, a0, a1, rin, rout, inner, outer);
    drawrows(inner, outer, rows, cy, rout, colour);
    tableput(outer);
    tableput(inner);

    // A table cell keeps one pixel of a flat stretch of the inner circle;
    // this pass draws the rest of those stretches.
    scanner(cx, cy, a0, a1, rin, colour, nullptr);
}

}  // namespace bootshow
