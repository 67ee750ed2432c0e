// How the 640 x 480 picture is fitted to a screen: its size and place for a
// screen size and a scaling mode, and the sharp scaler that draws it at a
// size that is no whole multiple. The window, the page, the firmware's
// screen and the boot splash all take this one rule.
//
// Nothing here needs more than <stdint.h>: no library, no floating point,
// so that a shell without an operating system (firmware) builds on it too.
#pragma once

#include <stdint.h>

namespace common {

enum class ScaleMode : uint8_t {
    automatic,  // integer, unless that leaves more than a quarter of the screen's height unused (or does not fit): fit
    integer,    // the largest whole scale that fits (at least 1): every pixel a square, exact
    fit,        // the largest 4:3 size that fits, drawn sharp
};

// Where the picture goes on a screen: its top left corner (negative when
// the screen is smaller than the picture at scale 1, which shows its
// middle), its size, and its whole scale, 0 when the size is none.
struct Placement {
    int32_t x, y, width, height;
    uint32_t scale;
};

// The picture on a width x height screen. maxscale, when not 0, caps a
// whole scale (the window's --scale=N).
Placement placepicture(int32_t width, int32_t height, ScaleMode mode, uint32_t maxscale = 0);

// The sharp scaler: every pixel repeated to the next whole multiple above
// the size (or kept, for a size below the picture's), then one smooth
// (bilinear) step down to the size. Edges stay crisp, and no pixel column
// or row is doubled where its neighbours are not. Each axis is a table: a
// pixel of the result blends the picture's pixel `from` with the one after
// it, `weight` 256ths of the latter.
constexpr int32_t kMaxSharpSide = 8192;
struct SharpTap {
    uint16_t from;
    uint16_t weight;  // 0 to 255
};
struct SharpScaler {
    int32_t width = 0, height = 0;
    SharpTap cols[kMaxSharpSide];
    SharpTap rows[kMaxSharpSide];
};
// Makes the tables for a width x height result; false when a side is
// below 1 or above kMaxSharpSide.
bool sharpsetup(SharpScaler& s, int32_t width, int32_t height);

// A rectangle of the result, inclusive (right < 0: none).
struct SharpRect {
    int32_t left, top, right, bottom;
};
// Draws the result's pixels that the picture's pixels left..right x
// top..bottom (inclusive) reach: pixels are palette indices (640 x 480),
// lut their 4-byte colours (each byte is blended on its own, whatever the
// order), out the result's first pixel, pitch the pixels from one of its
// rows to the next. Returns the rectangle of the result drawn.
SharpRect sharpdraw(const SharpScaler& s, const uint8_t* pixels, const uint32_t* lut, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint32_t* out, int32_t pitch);

}  // namespace common
