/*
 * Turns the show's palette picture and the band into one colour picture and maps it to displays of
 * any size. compose builds the picture and reports the rectangle that changed, ondisplay scales
 * that rectangle to a display's pixels, and fill answers a draw from the picture kept by the last
 * compose, so compose has to come first.
 */
#include "splash/screen.h"

#include <algorithm>

namespace splash {

Placement place(unsigned long width, unsigned long height) {
    // 1920 x 1080 gives min(3, 2) = 2, left 320, top 60; 320 x 200 gives scale 1, left -160, top
    // -140, hence the signed arithmetic below.
    unsigned long scale = std::max(1ul, std::min(width / kPictureWidth, height / kPictureHeight));
    return {int(scale), int((long(width) - long(scale) * kPictureWidth) / 2),
            int((long(height) - long(scale) * kPictureHeight) / 2)};
}

Area ondisplay(const Placement& p, const Area& a) {
    return {p.left + a.x * p.scale, p.top + a.y * p.scale, a.width * p.scale, a.height * p.scale};
}

Area Canvas::compose(const Frame& frame, const Band& band) {
    uint8_t rgb[256 * 3];
    vpc::dacrgb(frame.dac, "RGB", rgb);
    uint32_t lut[256];
    for (int i = 0; i < 256; i++)
        lut[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    std::vector<uint32_t>& next = next_;
    for (size_t i = 0; i < next.size(); i++) next[i] = lut[frame.pixels[i]];
    drawband(band, next.data());
    int left = kPictureWidth, top = kPictureHeight, right = -1, bottom = -1;
    for (int y = 0; y < kPictureHeight; y++) {
        const uint32_t* a = &rgb_[size_t(y) * kPictureWidth];
        const uint32_t* b = &next[size_t(y) * kPictureWidth];
        if (std::equal(a, a + kPictureWidth, b)) continue;
        // The row is known to differ, so both scans stop inside it.
        int l = 0, r = kPictureWidth - 1;
        while (a[l] == b[l]) l++;
        while (a[r] == b[r]) r--;
        left = std::min(left, l), right = std::max(right, r);
        top = std::min(top, y), bottom = y;
    }
    // The old buffer becomes the next compose's scratch, which overwrites all of it.
    rgb_.swap(next);
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

void Canvas::fill(const Placement& p, int x, int y, int width, int height, uint32_t* out) const {
    for (int row = 0; row < height; row++) {
        int py = y + row - p.top;
        // Tested before the division, which rounds towards zero: at scale 2, py = -1 would
        // otherwise land in row 0.
        bool inrows = py >= 0 && py < kPictureHeight * p.scale;
        const uint32_t* src = inrows ? &rgb_[size_t(py / p.scale) * kPictureWidth] : nullptr;
        for (int col = 0; col < width; col++) {
            int px = x + col - p.left;
            bool inside = src && px >= 0 && px < kPictureWidth * p.scale;
            *out++ = inside ? src[px / p.scale] : 0xFF000000;
        }
    }
}

}  // namespace splash
