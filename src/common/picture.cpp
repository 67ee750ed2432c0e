/*
 * Finds the rectangle that has to be redrawn between two indexed pictures, each with its own
 * palette. recolour compares the palettes, and changedrect then either scans rows for differing
 * colours or, when the pixels are identical, joins the stored boxes of the recoloured indices.
 * Those boxes are built once and reused, so successive steps of a fade need no new scan for them.
 */
#include "common/picture.h"

#include <algorithm>
#include <cstring>

#include "pc/virt/vpc.h"

namespace common {

Recolour recolour(const uint32_t* nowlut, const uint32_t* waslut) {
    Recolour c{nowlut, waslut, {}, false};
    for (int i = 0; i < 256; i++) {
        c.recoloured[i] = nowlut[i] != waslut[i];
        c.any |= c.recoloured[i];
    }
    return c;
}

static void grow(Rect& r, int left, int top, int right, int bottom) {
    r.left = std::min(r.left, left), r.right = std::max(r.right, right);
    r.top = std::min(r.top, top), r.bottom = std::max(r.bottom, bottom);
}

// pix is read only while the boxes are not valid, so forget() must be called whenever the picture
// they describe changes.
Rect IndexBoxes::cover(const uint8_t* pix, const Recolour& c) {
    if (!valid_) {
        // The inverted box makes the first pixel found set every edge.
        for (Box& b : boxes_) b = Box{vpc::kWidth, vpc::kHeight, -1, -1};
        for (int16_t y = 0; y < int16_t(vpc::kHeight); y++)
            for (int16_t x = 0; x < int16_t(vpc::kWidth); x++) {
                Box& b = boxes_[*pix++];
                if (x < b.left) b.left = x;
                if (x > b.right) b.right = x;
                if (b.top > y) b.top = y;
                b.bottom = y;
            }
        valid_ = true;
    }
    Rect r{vpc::kWidth, vpc::kHeight, -1, -1};
    for (int i = 0; i < 256; i++)
        if (c.recoloured[i] && boxes_[i].right >= 0) grow(r, boxes_[i].left, boxes_[i].top, boxes_[i].right, boxes_[i].bottom);
    return r;
}

Rect changedrect(const uint8_t* now, const uint8_t* was, const Recolour& c, IndexBoxes& boxes) {
    // Only levels changed (a palette fade): the rectangles of the recoloured indices.
    if (std::memcmp(now, was, vpc::kPageBytes) == 0) return boxes.cover(was, c);
    Rect r{vpc::kWidth, vpc::kHeight, -1, -1};
    for (int y = 0; y < vpc::kHeight; y++) {
        size_t row = size_t(y) * vpc::kWidth;
        // Equal bytes prove a row unchanged only if no index was recoloured.
        if (!c.any && std::memcmp(now + row, was + row, vpc::kWidth) == 0) continue;
        int x0 = 0;
        while (x0 < vpc::kWidth && !colourdiffers(now, was, row + x0, c)) x0++;
        if (x0 == vpc::kWidth) continue;
        // Needs no lower bound: the pixel at x0 differs and stops it.
        int x1 = vpc::kWidth - 1;
        while (!colourdiffers(now, was, row + x1, c)) x1--;
        grow(r, x0, y, x1, y);
    }
    return r;
}

}  // namespace common
