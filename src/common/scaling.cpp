/*
 * Chooses a rectangle for the picture and resamples palette pixels into it with integers alone.
 * placepicture settles corner, size and whole scale; for the sharp path sharpsetup fills one table
 * per axis, and sharpdraw reads both to redraw just the result pixels that a changed picture area
 * touches. sharpsetup must have returned true for the current size before sharpdraw runs.
 */
#include "common/scaling.h"

namespace common {

static constexpr int32_t kPictureWidth = 640, kPictureHeight = 480;

static int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

static Placement centred(int32_t width, int32_t height, int32_t w, int32_t h) {
    // The scale is set only when both sides are the same multiple: 1280 x 960 gives 2, 1280 x 959
    // gives 0.
    uint32_t scale = w % kPictureWidth == 0 && w / kPictureWidth * kPictureHeight == h ? uint32_t(w / kPictureWidth) : 0;
    return Placement{(width - w) / 2, (height - h) / 2, w, h, scale};
}

static Placement wholescale(int32_t width, int32_t height, uint32_t maxscale) {
    // The tighter axis decides: 1920 x 1080 allows 3 across but 2 down, so the picture is 1280 x
    // 960 at (320, 60).
    int32_t s = smaller(width / kPictureWidth, height / kPictureHeight);
    if (s < 1) s = 1;
    if (maxscale && uint32_t(s) > maxscale) s = int32_t(maxscale);
    return centred(width, height, kPictureWidth * s, kPictureHeight * s);
}

// The largest 4:3 size that fits: the whole width, or the whole height.
static Placement fitted(int32_t width, int32_t height) {
    // Tiny sizes could round a side to 0 (a width of 1 gives 3 / 4, cut to 0), so they take scale
    // 1.
    if (width < 4 || height < 3) return wholescale(width, height, 1);
    if (int64_t(width) * 3 <= int64_t(height) * 4) return centred(width, height, width, int32_t(int64_t(width) * 3 / 4));
    return centred(width, height, int32_t(int64_t(height) * 4 / 3), height);
}

Placement placepicture(int32_t width, int32_t height, ScaleMode mode, uint32_t maxscale) {
    if (mode == ScaleMode::fit) return fitted(width, height);
    Placement whole = wholescale(width, height, maxscale);
    if (mode == ScaleMode::integer) return whole;
    bool fits = whole.width <= width && whole.height <= height;
    // At 1920 x 1080 scale 2 leaves 120 rows, within a quarter, and stays; at 1366 x 768 scale 1
    // leaves 288, so the picture is fitted at 1024 x 768.
    bool roomy = int64_t(height - whole.height) * 4 <= height;
    return fits && roomy ? whole : fitted(width, height);
}

// One axis: n picture pixels to d result pixels, through k = ceil(d / n)
// whole copies of each. The result's pixel i samples the copies at its
// centre, (i + 1/2) n k / d - 1/2 (in copies), between two copies.
static void sharpaxis(SharpTap* taps, int32_t n, int32_t d) {
    // For 640 to 960, k is 2: the first three taps come out as pixel 0 alone, pixels 0 and 1 at
    // weight 128, then pixel 1 alone.
    int64_t k = (d + n - 1) / n;
    int64_t m = n * k, den = 2 * int64_t(d);
    for (int32_t i = 0; i < d; i++) {
        int64_t num = (2 * int64_t(i) + 1) * m - d;  // the sample at num / den copies
        if (num < 0) num = 0;
        int64_t copy = num / den;
        int64_t weight = ((num % den) * 256 + den / 2) / den;
        int64_t a = copy / k, b = (copy + 1 < m ? copy + 1 : copy) / k;
        // A weight rounded up to 256 would break the 0 to 255 range, so the tap moves wholly to b.
        // Where a equals b the weight becomes 0, which also keeps sharpdraw from reading past the
        // last pixel.
        if (weight == 256) a = b, weight = 0;
        taps[i] = SharpTap{uint16_t(a), uint16_t(a == b ? 0 : weight)};
    }
}

bool sharpsetup(SharpScaler& s, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kMaxSharpSide || height > kMaxSharpSide) return false;
    s.width = width, s.height = height;
    sharpaxis(s.cols, kPictureWidth, width);
    sharpaxis(s.rows, kPictureHeight, height);
    return true;
}

// Each byte of x and y, w 256ths of y.
static inline uint32_t blend(uint32_t x, uint32_t y, uint32_t w) {
    uint32_t v = 256 - w;
    // Two bytes are blended at once in 16-bit lanes; the weights sum to 256, so a lane reaches at
    // most 255 * 256 and never carries into its neighbour.
    uint32_t lo = (((x & 0x00FF00FFu) * v + (y & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint32_t hi = (((x >> 8) & 0x00FF00FFu) * v + ((y >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return lo | hi;
}

// The result's pixels from..to along an axis that the picture's pixels lo..hi reach.
static void reach(const SharpTap* taps, int32_t d, int32_t lo, int32_t hi, int32_t& from, int32_t& to) {
    // The taps' from values never decrease, so a scan from each end finds the range. It comes out
    // empty (from > to) when a small result skips these picture pixels.
    from = 0;
    while (from < d && taps[from].from + (taps[from].weight ? 1 : 0) < lo) from++;
    to = d - 1;
    while (to >= 0 && taps[to].from > hi) to--;
}

SharpRect sharpdraw(const SharpScaler& s, const uint8_t* pixels, const uint32_t* lut, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint32_t* out, int32_t pitch) {
    SharpRect r{0, 0, -1, -1};
    reach(s.cols, s.width, left, right, r.left, r.right);
    reach(s.rows, s.height, top, bottom, r.top, r.bottom);
    if (r.left > r.right || r.top > r.bottom) return SharpRect{0, 0, -1, -1};
    for (int32_t y = r.top; y <= r.bottom; y++) {
        SharpTap ty = s.rows[y];
        const uint8_t* row0 = pixels + int32_t(ty.from) * kPictureWidth;
        const uint8_t* row1 = ty.weight ? row0 + kPictureWidth : row0;
        uint32_t* dst = out + int64_t(y) * pitch;
        for (int32_t x = r.left; x <= r.right; x++) {
            SharpTap tx = s.cols[x];
            // Colours are blended after the lookup, since a mix of palette indices would mean
            // nothing.
            uint32_t c = lut[row0[tx.from]];
            if (tx.weight) c = blend(c, lut[row0[tx.from + 1]], tx.weight);
            if (ty.weight) {
                uint32_t below = lut[row1[tx.from]];
                if (tx.weight) below = blend(below, lut[row1[tx.from + 1]], tx.weight);
                c = blend(c, below, ty.weight);
            }
            dst[x] = c;
        }
    }
    return r;
}

}  // namespace common
