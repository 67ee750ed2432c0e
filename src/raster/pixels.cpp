// The lowest drawing layer: one pixel, a thin line, a clipped horizontal run
// and the byte run under it. Every address comes from pixaddr, or steps on
// from one it gave while it stays in the bank pixaddr mapped, so every byte
// lands on the draw page; display memory is only ever written, never read.
#include "display/display.h"
#include "raster/raster.h"
#include "raster/local.h"
#ifdef BOOTSHOW_DOS
#include "raster/dos/loops.h"
#endif

namespace bootshow {

FarPtr cursor;

void pset(int16_t x, int16_t y, int16_t colour) {
    // Taken as unsigned, a negative coordinate is a very large one.
    if ((uint16_t)x >= video.mode.XResolution || (uint16_t)y >= video.mode.YResolution) return;
    pokeb(pixaddr(x, y), lobyte((uint16_t)colour));
}

// The one-pixel-at-a-time road: every pixel through pset. Kept for lines
// whose 16-bit steps wrap (a coordinate difference over 16384), where the
// pixels are what the wrapping makes of them. The major axis is y when the
// line is steep, x otherwise; x always steps right, y in the direction sy.
[[gnu::noinline]] static void linebypixel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    int16_t dx = wrap16(x2 - x1);
    int16_t dy = wrap16(y2 - y1);
    int16_t sy = 1;
    if (dy < 0) {
        dy = wrap16(-dy);
        sy = -1;
    }
    // Also a single point and every exact diagonal are shallow.
    bool steep = dx < dy;
    int16_t major = steep ? dy : dx, minor = steep ? dx : dy;
    int16_t x = x1, y = y1;
    int16_t err = half16(major);
    for (uint16_t n = (uint16_t)(major + 1); n != 0; n--) {
        pset(x, y, colour);
        if (steep) y = wrap16(y + sy);
        else x = wrap16(x + 1);
        err = wrap16(err + minor);
        if (err >= major) {
            err = wrap16(err - major);
            if (steep) x = wrap16(x + 1);
            else y = wrap16(y + sy);
        }
    }
}

// A line as its midpoint steps make it: pixel k (0 ... count) lies k steps
// along the major axis and q(k) = floor((count / 2 + k * minor) / count)
// steps along the minor one, each axis in its direction.
struct LineSteps {
    int32_t a, sa, extent_a;  // major axis: start, direction (+-1), page extent
    int32_t b, sb, extent_b;  // minor axis
    int32_t count, minor;     // the larger and the smaller of the two differences
    bool steep;               // the major axis is y
};

static int32_t minorsteps(const LineSteps& l, int32_t k) { return (l.count / 2 + k * l.minor) / l.count; }

static void pixelof(const LineSteps& l, int32_t k, int16_t& x, int16_t& y) {
    int16_t a = (int16_t)(l.a + l.sa * k), b = (int16_t)(l.b + l.sb * minorsteps(l, k));
    x = l.steep ? b : a;
    y = l.steep ? a : b;
}

// The k on which a coordinate c + s * t lies within 0 ... extent - 1, as
// a range of t.
static void withinpage(int32_t c, int32_t s, int32_t extent, int32_t& lo, int32_t& hi) {
    lo = s > 0 ? -c : c - (extent - 1);
    hi = s > 0 ? extent - 1 - c : c;
}

// The pixels of the line that pset would keep: the k from first to last.
// Both axes move monotonically, so they are one unbroken range.
static bool visiblerange(const LineSteps& l, int32_t& first, int32_t& last) {
    int32_t lo, hi, qlo, qhi;
    withinpage(l.a, l.sa, l.extent_a, lo, hi);
    first = lo > 0 ? lo : 0;
    last = hi < l.count ? hi : l.count;
    withinpage(l.b, l.sb, l.extent_b, qlo, qhi);
    if (qhi < 0) return false;
    int32_t h = l.count / 2;
    if (qlo > 0) {
        if (l.minor == 0) return false;
        // The first k with q(k) >= qlo.
        int32_t k = (qlo * l.count - h + l.minor - 1) / l.minor;
        if (k > first) first = k;
    }
    if (l.minor != 0) {
        // The last k with q(k) <= qhi.
        int32_t k = ((qhi + 1) * l.count - h - 1) / l.minor;
        if (k < last) last = k;
    }
    return first <= last;
}

// The walk along a line's visible pixels: the window offset steps one byte
// or one scan line along the major axis, both at once where the minor axis
// moves, and the bank is looked at only where a step carries the offset out
// of the window. A step down the window is added as its complement modulo
// 64 KB, so that leaving the window is a carry for a step up and a missing
// carry for a step down.
struct LineWalk {
    const LineSteps* steps;
    int32_t last;                 // the k of the last pixel
    uint16_t off;                 // the window offset of the first pixel
    int16_t err;                  // the midpoint walk's error term there
    uint16_t straight, diagonal;  // the two steps of the offset, modulo 64 KB
    uint8_t ink;
};

// Where a step of the offset left the window: the pixel n before the last
// through pixaddr, which maps its bank.
[[gnu::noinline]] static uint16_t linebank(const LineWalk& w, uint16_t n) {
    int16_t x, y;
    pixelof(*w.steps, w.last - n, x, y);
    return fpoff(pixaddr(x, y));
}

// n pixels after the first. The error term is kept count below the walk's,
// so that its sign says when the minor axis moves.
#ifdef BOOTSHOW_DOS
// The walk in assembly, one routine for every direction: its steps are
// signed, and where one leaves the window, the pixel's offset comes from
// linebank.
static void walkline(const LineWalk& w, uint16_t n, bool straightup, bool diagonalup) {
    const int32_t straight = straightup ? (int32_t)w.straight : (int32_t)w.straight - 0x10000;
    const int32_t diagonal = diagonalup ? (int32_t)w.diagonal : (int32_t)w.diagonal - 0x10000;
    int16_t below = (int16_t)(w.err - w.steps->count);
    uint16_t off = w.off, left = (uint16_t)(n + 1);
    const int32_t minor = w.steps->minor, count = w.steps->count;
    for (;;) {
        // Along an axis every step is straight, at 45 degrees every one diagonal.
        if (minor == 0 || minor == count)
            left = dosloops::steadypixels(video.mode.WinASegment, off, left, minor == 0 ? straight : diagonal, w.ink);
        else
            left = dosloops::linepixels(video.mode.WinASegment, off, below, left, (int16_t)minor, (int16_t)count,
                                        straight, diagonal, w.ink);
        if (left == 0) return;
        off = linebank(w, (uint16_t)(left - 1));
    }
}
#else
static inline bool leftwindow(uint16_t from, uint16_t to, bool up) { return up ? to < from : to > from; }

// The window offset one step on, n pixels before the last: the step's sum,
// or where that left the window, the pixel's offset through pixaddr.
template <bool up>
static inline uint16_t stepoff(const LineWalk& w, uint16_t off, uint16_t step, uint16_t n) {
    uint16_t next = (uint16_t)(off + step);
    if (leftwindow(off, next, up)) next = linebank(w, n);
    return next;
}

template <bool straightup, bool diagonalup>
static void walkline(const LineWalk& w, uint16_t n) {
    const int16_t minor = (int16_t)w.steps->minor, count = (int16_t)w.steps->count;
    const uint8_t ink = w.ink;
    uint16_t off = w.off;
    int16_t below = (int16_t)(w.err - count);
    for (;;) {
        // The segment as pixaddr gives it.
        pokeb(farp(video.mode.WinASegment, off), ink);
        if (n == 0) return;
        n--;
        below = (int16_t)(below + minor);
        if (below >= 0) {
            below = (int16_t)(below - count);
            off = stepoff<diagonalup>(w, off, w.diagonal, n);
        } else {
            off = stepoff<straightup>(w, off, w.straight, n);
        }
    }
}
#endif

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
    int32_t dx = (int32_t)x2 - x1, dy = (int32_t)y2 - y1, sy = 1;
    if (dy < 0) {
        dy = -dy;
        sy = -1;
    }
    const uint16_t width = video.mode.XResolution, height = video.mode.YResolution;
    // Up to 16384 the error term of the 16-bit walk never wraps, and the pixels
    // follow the formula; beyond, on a page too wide for signed coordinates,
    // or with a pitch under 2 (no diagonal step down the window), they go
    // through pset one by one.
    if (dx > 16384 || dy > 16384 || width > 32767 || height > 32767 || video.pitch < 2 || video.pitch > 32767) {
        linebypixel(x1, y1, x2, y2, colour);
        return;
    }
    if (dx == 0 && dy == 0) {
        pset(x1, y1, colour);
        return;
    }
    // Steep (dx < dy): y is the major axis, in the direction sy, and x steps right.
    const LineSteps l = dx < dy ? LineSteps{y1, sy, height, x1, 1, width, dy, dx, true}
                                : LineSteps{x1, 1, width, y1, sy, height, dx, dy, false};
    int32_t first = 0, last = l.count;
    int16_t x = x1, y = y1;
    // With both ends on the page every pixel is (the axes move monotonically),
    // from the left end on; else the visible ones are found.
    bool onpage = (uint16_t)x1 < width && (uint16_t)x2 < width && (uint16_t)y1 < height && (uint16_t)y2 < height;
    if (!onpage) {
        if (!visiblerange(l, first, last)) return;
        pixelof(l, first, x, y);
    }
    FarPtr at = pixaddr(x, y);
    // A horizontal line is one run of bytes.
    if (dy == 0) {
        putrun(fpoff(at), x, y, (uint16_t)(last - first + 1), fillpattern(colour));
        return;
    }
    const uint16_t pitch = video.pitch, down = sy > 0 ? pitch : (uint16_t)(0x10000u - pitch);
    LineWalk w = {&l, last, fpoff(at), (int16_t)((l.count / 2 + first * l.minor) % l.count),
                  l.steep ? down : (uint16_t)1, (uint16_t)(down + 1), lobyte((uint16_t)colour)};
    uint16_t n = (uint16_t)(last - first);
    // Going down, both steps go up the window (+1 or +pitch, and pitch + 1);
    // going up, a steep line's both go down (-pitch, 1 - pitch), a shallow
    // line's straight step up (+1) and its diagonal down (1 - pitch).
#ifdef BOOTSHOW_DOS
    walkline(w, n, sy > 0 || !l.steep, sy > 0);
#else
    if (sy > 0) walkline<true, true>(w, n);
    else if (l.steep) walkline<false, false>(w, n);
    else walkline<true, false>(w, n);
#endif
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
#ifdef BOOTSHOW_DOS
    // A run within the mapped bank is stored in assembly.
    if (dosloops::spanrun((uint32_t)y * video.pitch + (uint16_t)x1 + video.drawbase, (uint16_t)(x2 - x1 + 1),
                          lobyte((uint16_t)colour)))
        return;
#endif
    spanfill(x1, y, wrap16(x2 - x1 + 1), colour);
}

uint16_t fillwindow(uint16_t off, uint32_t n, uint32_t pattern) {
    const uint16_t seg = video.mode.WinASegment;  // where pixaddr's addresses lie
#ifdef BOOTSHOW_DOS
    dosloops::storerun(seg, off, n, pattern);
#else
    if (n >= 4) {
        poke4(farp(seg, off), pattern, (uint16_t)(n / 4));
        if (n % 4 != 0) poke4(farp(seg, (uint16_t)(off + n - 4)), pattern, 1);
    } else {
        for (uint16_t i = 0; i < n; i++) pokeb(farp(seg, (uint16_t)(off + i)), (uint8_t)pattern);
    }
#endif
    return (uint16_t)(off + n);
}

void putrun(uint16_t off, int16_t x, int16_t y, uint16_t n, uint32_t pattern) {
    uint32_t room = 0x10000u - off;
    if (n > room) {
        fillwindow(off, room, pattern);
        off = fpoff(pixaddr(wrap16(x + room), y));
        n = (uint16_t)(n - room);
    }
    fillwindow(off, n, pattern);
}

// The part of a run up to the end of the window, room bytes, and the move
// of the window to the next bank; the bytes of the run that are left. Out
// of line: few runs cross a bank boundary, and the others stay short.
[[gnu::noinline]] static uint16_t fillbankend(int16_t x, int16_t y, uint16_t room, uint16_t n, uint32_t pattern) {
    fillwindow(fpoff(cursor), room, pattern);
    cursor = pixaddr(wrap16(x + room), y);  // the next bank, at offset 0
    return (uint16_t)(n - room);
}

void spanfill(int16_t x, int16_t y, int16_t count, int16_t colour) {
    uint32_t pattern = fillpattern(colour);
    uint16_t n = (uint16_t)count;
    cursor = pixaddr(x, y);
    // Bytes left in the window; a cursor at offset 0 leaves "0", and then the
    // whole run fits. A run within one scanline crosses at most one boundary.
    uint16_t room = (uint16_t)(0x10000u - fpoff(cursor));
    if (room != 0 && n >= room) n = fillbankend(x, y, room, n, pattern);
    cursor = farp(fpseg(cursor), fillwindow(fpoff(cursor), n, pattern));
}

}  // namespace bootshow
