/*
 * Draws the machine's palette picture on the firmware's display, sending only the area that
 * differs from the last drawing. open must succeed first, as it sets the mode, scale, offsets and
 * row buffer the rest rely on. graphics then lets show draw: it maps the palette, finds the
 * changed rectangle, updates the painted copy and has blit scale it. text stops drawing until the
 * next graphics.
 */
#include "uefi/screen.h"

#include <cstdlib>
#include <cstring>

namespace uefi {

// The firmware allocates info for the caller, so it is freed here. On failure width and height
// keep their old values; for the picked mode in open these are zero and end in its too-small
// error.
static bool modesize(efi::GraphicsOutput* gop, uint32_t mode, uint32_t& width, uint32_t& height) {
    efi::ModeInfo* info = nullptr;
    uint64_t size = 0;
    if (gop->querymode(gop, mode, &size, &info) != efi::kSuccess || !info) return false;
    width = info->width, height = info->height;
    efi::bs->freepool(info);
    return true;
}

bool Screen::open(const char*& error) {
    void* gop = nullptr;
    if (efi::bs->handleprotocol(efi::st->consoleouthandle, &efi::kGraphicsOutputGuid, &gop) != efi::kSuccess &&
        efi::bs->locateprotocol(&efi::kGraphicsOutputGuid, nullptr, &gop) != efi::kSuccess) {
        error = "BOOTSHOW: this firmware has no graphics output.";
        return false;
    }
    gop_ = static_cast<efi::GraphicsOutput*>(gop);
    firmwaremode_ = picturemode_ = gop_->mode->mode;
    for (uint32_t m = 0; m < gop_->mode->maxmode; m++) {
        uint32_t w, h;
        if (modesize(gop_, m, w, h) && w == vpc::kWidth && h == vpc::kHeight) {
            picturemode_ = m;
            break;
        }
    }
    uint32_t width = 0, height = 0;
    modesize(gop_, picturemode_, width, height);
    // The smaller of the two whole ratios fits both ways: 1920 x 1080 gives 3 and 2, so scale 2,
    // with margins of 320 and 60.
    scale_ = width / vpc::kWidth < height / vpc::kHeight ? width / vpc::kWidth : height / vpc::kHeight;
    if (scale_ == 0) {
        error = "BOOTSHOW: the screen is smaller than 640 x 480.";
        return false;
    }
    left_ = (width - vpc::kWidth * scale_) / 2;
    top_ = (height - vpc::kHeight * scale_) / 2;
    band_ = static_cast<efi::BltPixel*>(std::malloc(sizeof(efi::BltPixel) * vpc::kWidth * scale_));
    if (!band_) {
        error = "BOOTSHOW: out of memory.";
        return false;
    }
    return true;
}

void Screen::graphics() {
    if (gop_->mode->mode != picturemode_) gop_->setmode(gop_, picturemode_);
    efi::BltPixel black{};
    // Fills the whole mode, since blit never touches the margins; the cleared painted_ makes the
    // next show draw everything.
    gop_->blt(gop_, &black, efi::kVideoFill, 0, 0, 0, 0, gop_->mode->info->width, gop_->mode->info->height, 0);
    graphics_ = true;
    painted_ = false;
}

void Screen::text() {
    if (!graphics_) return;
    graphics_ = false;
    if (gop_->mode->mode != firmwaremode_) gop_->setmode(gop_, firmwaremode_);
    efi::st->conout->clearscreen(efi::st->conout);
}

void Screen::show(const vpc::Picture& pic) {
    if (!graphics_ || !pic.pixels || (painted_ && !pic.changed)) return;
    uint32_t lut[256];  // as efi::BltPixel has them
    vpc::dacrgb(pic.dac, "BGR0", reinterpret_cast<uint8_t*>(lut));
    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    // The comparison needs the old pixels and palette, so it comes before both are overwritten
    // below.
    if (painted_) r = common::changedrect(pic.pixels, paintedpixels_, common::recolour(lut, paintedlut_), boxes_);
    if (!painted_ || std::memcmp(pic.pixels, paintedpixels_, vpc::kPageBytes) != 0) {
        std::memcpy(paintedpixels_, pic.pixels, vpc::kPageBytes);
        boxes_.forget();
    }
    std::memcpy(paintedlut_, lut, sizeof lut);
    painted_ = true;
    if (!r.empty()) blit(r, reinterpret_cast<const efi::BltPixel*>(lut));
}

// Rectangle r of the painted picture, each pixel a square of scale x scale.
void Screen::blit(const common::Rect& r, const efi::BltPixel* lut) {
    uint32_t width = uint32_t(r.right - r.left + 1);
    for (int y = r.top; y <= r.bottom; y++) {
        const uint8_t* src = paintedpixels_ + size_t(y) * vpc::kWidth + r.left;
        efi::BltPixel* out = band_;
        for (uint32_t x = 0; x < width; x++)
            for (uint32_t s = 0; s < scale_; s++) *out++ = lut[src[x]];
        // The same scaled row goes out once for each screen line it covers: at scale 2, row 5
        // fills lines top_ + 10 and top_ + 11.
        for (uint32_t s = 0; s < scale_; s++)
            gop_->blt(gop_, band_, efi::kBufferToVideo, 0, 0, left_ + uint32_t(r.left) * scale_,
                      top_ + uint32_t(y) * scale_ + s, width * scale_, 1, 0);
    }
}

}  // namespace uefi
