#include "web/screen.h"

#include <cstring>

#include "web/glue.h"

namespace web {

Screen screen;

void Screen::scanned(uint32_t n, const vpc::Picture& pic) {
    if (!pic.pixels) return;  // the text mode: modeset has said so
    vpc::Difference d = have_ ? vpc::difference(pic, pixels_, dac_) : vpc::Difference{true, true};
    if (!d.any()) return;
    if (d.pixels) std::memcpy(pixels_, pic.pixels, sizeof pixels_), newpixels_ = true;
    std::memcpy(dac_, pic.dac, sizeof dac_);
    have_ = true;
    web_picture(n);
}

void Screen::modeset(uint16_t mode) {
    if (mode == bootshow::kVesaMode || !have_) return;
    have_ = false;
    newpixels_ = true;
    web_picture(vpc::retraces());
}

Screen::Paint Screen::paint(common::Rect& changed) {
    if (!have_) {
        if (!painted_) return kNothing;
        painted_ = false;
        return kBlank;
    }
    uint32_t lut[256];  // R, G, B, A in memory order
    vpc::dacrgb(dac_, "RGBA", reinterpret_cast<uint8_t*>(lut));
    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    if (painted_) r = common::changedrect(pixels_, paintedpixels_, common::recolour(lut, paintedlut_), boxes_);
    std::memcpy(paintedlut_, lut, sizeof lut);
    if (!painted_ || newpixels_) {
        std::memcpy(paintedpixels_, pixels_, sizeof pixels_);
        boxes_.forget();
        newpixels_ = false;
    }
    painted_ = true;
    if (r.empty()) return kNothing;  // new levels, the same colours
    for (int y = r.top; y <= r.bottom; y++) {
        const uint8_t* src = pixels_ + size_t(y) * vpc::kWidth;
        uint32_t* dst = rgba_ + size_t(y) * vpc::kWidth;
        for (int x = r.left; x <= r.right; x++) dst[x] = lut[src[x]];
    }
    changed = r;
    return kRect;
}

}  // namespace web
