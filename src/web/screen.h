// The picture the page shows: the latest distinct picture the display
// scanned out, and the canvas's colours of it, brought up to date only
// where they changed when the browser paints. The canvas is the picture's
// 640 x 480 (which the page scales by a whole factor) or, fitted, the
// screen's size in device pixels, drawn sharp (common/scaling.h).
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "common/picture.h"
#include "common/scaling.h"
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

    // The canvas: fitted to width x height device pixels, or the picture's
    // own size for 0 x 0; false for a size the sharp scaler does not take.
    // The next paint draws it whole.
    bool fit(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    enum Paint { kNothing = 0, kRect = 1, kBlank = 2 };
    // Brings rgba() up to the picture kept: kRect with the rectangle of the
    // canvas that changed, kBlank when there is no picture to show.
    Paint paint(common::Rect& changed);
    // The end card's picture: the last one the display showed (also when
    // the text mode came back since), dimmed, the whole canvas; kBlank
    // when the display never showed one.
    Paint endcard(common::Rect& changed);
    // The canvas's width() x height() RGBA bytes, as an ImageData holds them.
    const uint8_t* rgba() const;

private:
    // Draws picture rectangle r in the colours lut into the canvas: the
    // rectangle of the canvas that it covers.
    common::Rect draw(const uint8_t* pix, const uint32_t* lut, const common::Rect& r);

    bool have_ = false;
    bool shown_ = false;      // pixels_ hold a picture the display showed
    bool newpixels_ = false;  // pixels_ differ from paintedpixels_
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];

    bool painted_ = false;  // the canvas shows painted*_
    uint8_t paintedpixels_[vpc::kPageBytes];
    uint32_t paintedlut_[256];
    common::IndexBoxes boxes_;
    uint32_t rgba_[vpc::kPageBytes];  // the canvas at the picture's size

    int32_t width_ = vpc::kWidth, height_ = vpc::kHeight;
    std::unique_ptr<common::SharpScaler> sharp_;  // fitted: the tables for the canvas's size
    std::vector<uint32_t> fitted_;                // and its pixels
};

extern Screen screen;

}  // namespace web
