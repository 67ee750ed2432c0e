// The picture through the firmware's Graphics Output Protocol: a 640 x 480
// mode when the firmware offers one, else the mode it was in, with the
// picture at the largest whole scale centred on black.
#pragma once

#include <stdint.h>

#include "common/picture.h"
#include "pc/virt/vpc.h"
#include "uefi/efi.h"

namespace uefi {

class Screen {
public:
    // Finds the graphics output and picks the mode; a message when it cannot.
    bool open(const char*& error);
    // The adapter entered mode 0x101: the picture's mode, all black.
    void graphics();
    // The adapter left it: the firmware's own mode again, for the console.
    void text();
    // A retrace's picture, drawn where it changed since the last one drawn.
    void show(const vpc::Picture& pic);
    bool showing() const { return graphics_; }

private:
    void blit(const common::Rect& r, const efi::BltPixel* lut);

    efi::GraphicsOutput* gop_ = nullptr;
    uint32_t firmwaremode_ = 0, picturemode_ = 0;
    uint32_t scale_ = 1, left_ = 0, top_ = 0;
    bool graphics_ = false;
    bool painted_ = false;  // the screen shows paintedpixels_ through paintedlut_
    uint8_t paintedpixels_[vpc::kPageBytes];
    uint32_t paintedlut_[256];
    common::IndexBoxes boxes_;
    efi::BltPixel* band_ = nullptr;  // one row of the picture, scaled
};

}  // namespace uefi
