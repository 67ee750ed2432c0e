// The picture the page shows: the latest distinct picture the display
// scanned out, and the canvas's colours of it, brought up to date only
// where they changed when the browser paints.
#pragma once

#include <stdint.h>

#include "common/picture.h"
#include "pc/virt/vpc.h"

namespace web {

class Screen {
public:
    // Retrace n's picture: kept when it differs from the one kept.
    void scanned(uint32_t n, const vpc::Picture& pic);
    // The adapter switched to mode: any other than 0x101 shows no picture.
    void modeset(uint16_t mode);

    // The picture kept, or null pixels in the text mode.
    const uint8_t* pixels() const { return have_ ? pixels_ : nullptr; }
    const uint8_t* dac() const { return dac_; }

    enum Paint { kNothing = 0, kRect = 1, kBlank = 2 };
    // Brings rgba() up to the picture kept: kRect with the rectangle that
    // changed, kBlank when there is no picture to show.
    Paint paint(common::Rect& changed);
    // 640 x 480 RGBA bytes, as a canvas's ImageData holds them.
    const uint8_t* rgba() const { return reinterpret_cast<const uint8_t*>(rgba_); }

private:
    bool have_ = false;
    bool newpixels_ = false;  // pixels_ differ from paintedpixels_
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];

    bool painted_ = false;  // rgba_ shows painted*_
    uint8_t paintedpixels_[vpc::kPageBytes];
    uint32_t paintedlut_[256];
    common::IndexBoxes boxes_;
    uint32_t rgba_[vpc::kPageBytes];
};

extern Screen screen;

}  // namespace web
