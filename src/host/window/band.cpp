#include "host/window/band.h"

#include <algorithm>

#include "pc/virt/vpc.h"

namespace sdlwindow {

Band placeband(int32_t areawidth, int32_t areaheight, int32_t x, int32_t y, int32_t width, int32_t height) {
    Band b;
    // The picture's scale, to the nearest whole (a fitted 1.6 reads as 2).
    b.scale = std::max(1, (height + int32_t(vpc::kHeight) / 2) / int32_t(vpc::kHeight));
    b.left = std::max(0, x);
    b.right = std::min(areawidth, x + width);
    b.bottom = std::min(areaheight, y + height);
    b.top = std::max(std::max(0, y), b.bottom - kBandHeight * b.scale);
    return b;
}

int32_t textscale(const Band& b, const std::string& text) {
    int32_t cells = int32_t(text.size()) + 2;  // a glyph's width of margin on either side
    int32_t s = b.scale;
    while (s > 1 && cells * 8 * s > b.right - b.left) s--;
    return s;
}

void drawband(const Band& b, const std::string& text, uint32_t* px, int32_t pitch) {
    int32_t w = b.right - b.left, h = b.bottom - b.top;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) px[size_t(y) * pitch + x] = underband(px[size_t(y) * pitch + x]);
    int32_t s = textscale(b, text);
    int32_t textw = int32_t(text.size()) * 8 * s;
    // Centred in the band as placed: one that the area cuts at its top keeps its text.
    int32_t x0 = (w - textw) / 2, y0 = h - kBandHeight * b.scale / 2 - 8 * s;
    for (size_t i = 0; i < text.size(); i++) {
        uint8_t glyph[16];
        if (!vpc::sbcsglyph(uint8_t(text[i]), glyph)) continue;
        for (int32_t row = 0; row < 16 * s; row++) {
            int32_t y = y0 + row;
            if (y < 0 || y >= h) continue;
            uint8_t bits = glyph[row / s];
            for (int32_t col = 0; col < 8 * s; col++) {
                int32_t x = x0 + int32_t(i) * 8 * s + col;
                if (x < 0 || x >= w || !(bits & (0x80 >> (col / s)))) continue;
                uint32_t& p = px[size_t(y) * pitch + x];
                p = bandink(p);
            }
        }
    }
}

}  // namespace sdlwindow
