/*
 * Turns scanned pictures into canvas pixels in two stages. The first, run per retrace, copies a
 * picture only when it differs from the kept one and then calls web_picture. The second, run per
 * paint, compares the kept picture with a copy of what was last painted and redraws only the
 * difference. Anything that replaces the canvas contents must clear painted_, or later paints
 * would trust a stale copy.
 */
#include "web/screen.h"

#include <cstring>

#include "web/glue.h"

namespace web {

Screen screen;

// The end card dims the last picture to this many 256ths of its colours:
// the picture stays plain behind the card's words.
constexpr uint32_t kEndCardLevel = 112;

void Screen::scanned(uint32_t n, const vpc::Picture& pic) {
    if (!pic.pixels) return;  // the text mode: modeset has said so
    // Without a kept picture there is nothing valid to compare with, so both parts count as
    // changed.
    vpc::Difference d = have_ ? vpc::difference(pic, pixels_, dac_) : vpc::Difference{true, true};
    if (!d.any()) return;
    if (d.pixels) std::memcpy(pixels_, pic.pixels, sizeof pixels_), newpixels_ = true;
    std::memcpy(dac_, pic.dac, sizeof dac_);
    have_ = shown_ = true;
    web_picture(n);
}

void Screen::modeset(uint16_t mode) {
    if (mode == bootshow::kVesaMode || !have_) return;
    // pixels_, dac_ and shown_ stay as they are, since endcard still draws from them.
    have_ = false;
    newpixels_ = true;
    web_picture(vpc::retraces());
}

bool Screen::fit(int32_t width, int32_t height) {
    painted_ = false;
    if (width == 0 && height == 0) {
        width_ = vpc::kWidth, height_ = vpc::kHeight;
        sharp_.reset();
        fitted_ = {};
        return true;
    }
    if (!sharp_) sharp_ = std::make_unique<common::SharpScaler>();
    if (!common::sharpsetup(*sharp_, width, height)) {
        // A refused size falls back to the picture's own, so width() and rgba() still agree.
        fit(0, 0);
        return false;
    }
    width_ = width, height_ = height;
    fitted_.assign(size_t(width) * size_t(height), 0);
    return true;
}

const uint8_t* Screen::rgba() const {
    return reinterpret_cast<const uint8_t*>(sharp_ ? fitted_.data() : rgba_);
}

common::Rect Screen::draw(const uint8_t* pix, const uint32_t* lut, const common::Rect& r) {
    if (sharp_) {
        common::SharpRect s = common::sharpdraw(*sharp_, pix, lut, r.left, r.top, r.right, r.bottom, fitted_.data(), width_);
        return common::Rect{s.left, s.top, s.right, s.bottom};
    }
    // Rectangles include their right and bottom edges: the whole picture ends at 639, 479.
    for (int y = r.top; y <= r.bottom; y++) {
        const uint8_t* src = pix + size_t(y) * vpc::kWidth;
        uint32_t* dst = rgba_ + size_t(y) * vpc::kWidth;
        for (int x = r.left; x <= r.right; x++) dst[x] = lut[src[x]];
    }
    return r;
}

Screen::Paint Screen::paint(common::Rect& changed) {
    if (!have_) {
        if (!painted_) return kNothing;
        // Blank is reported once; further paints give kNothing until a picture returns.
        painted_ = false;
        return kBlank;
    }
    uint32_t lut[256];  // R, G, B, A in memory order
    vpc::dacrgb(dac_, "RGBA", reinterpret_cast<uint8_t*>(lut));
    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    // This must come before the copies below overwrite the painted state it compares with.
    if (painted_) r = common::changedrect(pixels_, paintedpixels_, common::recolour(lut, paintedlut_), boxes_);
    std::memcpy(paintedlut_, lut, sizeof lut);
    if (!painted_ || newpixels_) {
        std::memcpy(paintedpixels_, pixels_, sizeof pixels_);
        // The boxes were gathered from the old painted pixels.
        boxes_.forget();
        newpixels_ = false;
    }
    painted_ = true;
    if (r.empty()) return kNothing;  // new levels, the same colours
    changed = draw(pixels_, lut, r);
    return changed.empty() ? kNothing : kRect;
}

Screen::Paint Screen::endcard(common::Rect& changed) {
    painted_ = false;  // a picture after it is drawn whole
    if (!shown_) return kBlank;
    uint32_t lut[256];
    uint8_t* levels = reinterpret_cast<uint8_t*>(lut);
    vpc::dacrgb(dac_, "RGBA", levels);
    // Multiplying first keeps the precision: 255 * 112 / 256 gives 111.
    for (int i = 0; i < 256 * 4; i++)
        if (i % 4 != 3) levels[i] = uint8_t(levels[i] * kEndCardLevel / 256);  // alpha stays opaque
    changed = draw(pixels_, lut, common::Rect{0, 0, vpc::kWidth - 1, vpc::kHeight - 1});
    return kRect;
}

}  // namespace web
