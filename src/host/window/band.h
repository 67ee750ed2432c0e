// The message band of the window: one row of text (common/messages.h says
// which) on a translucent band across the bottom of the picture as the
// window shows it, drawn over the window's own pixels, never into the
// picture. The text is the show's own 8 x 16 font (the DOS/V service's
// single-byte glyphs), at the picture's scale to the nearest whole (at
// least 1).
#pragma once

#include <cstdint>
#include <string>

namespace sdlwindow {

// Where the band goes, in the window's pixels (right and bottom
// exclusive), and the scale of its text; empty when right <= left.
struct Band {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t scale = 1;
    bool empty() const { return right <= left || bottom <= top; }
};
constexpr int32_t kBandPad = 4;  // the text's distance from the band's top and bottom, in font pixels
constexpr int32_t kBandHeight = 16 + 2 * kBandPad;

// The band of a picture placed at x, y, width x height in an area of
// areawidth x areaheight: the picture's bottom rows that the area shows,
// across the width it shows of it.
Band placeband(int32_t areawidth, int32_t areaheight, int32_t x, int32_t y, int32_t width, int32_t height);

// A pixel of the picture under the band: its colour bytes at 3/8 of their
// level, the fourth byte (alpha, or nothing) as it was.
inline uint32_t underband(uint32_t c) {
    return (((c >> 2) & 0x3F3F3F) + ((c >> 3) & 0x1F1F1F)) | (c & 0xFF000000);
}
// The text's colour: white, the fourth byte as it was.
inline uint32_t bandink(uint32_t c) { return 0xFFFFFF | (c & 0xFF000000); }

// The scale the text is drawn at: the band's, or less where it would not
// fit across the band with a margin of a glyph's width on either side.
int32_t textscale(const Band& b, const std::string& text);

// Draws the band over px, the band's top left pixel (pitch: pixels from one
// row to the next), which holds the picture's pixels: each darkened, the
// text centred on them in white; what of a text too long does not fit is
// cut off at the band's edges.
void drawband(const Band& b, const std::string& text, uint32_t* px, int32_t pitch);

}  // namespace sdlwindow
