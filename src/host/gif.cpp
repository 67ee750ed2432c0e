#include "host/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace host {

static int appendbytes(GifFileType* gif, const GifByteType* data, int len) {
    auto* file = static_cast<std::vector<uint8_t>*>(gif->UserData);
    file->insert(file->end(), data, data + len);
    return len;
}

static ColorMapObject* colourmap(const uint8_t* dac) {
    GifColorType colours[256];
    for (int i = 0; i < 256; i++) colours[i] = {dacto8(dac[3 * i]), dacto8(dac[3 * i + 1]), dacto8(dac[3 * i + 2])};
    return GifMakeMapObject(256, colours);
}

static uint32_t rgb(const uint8_t* dac, int i) {
    return uint32_t(dacto8(dac[3 * i])) << 16 | uint32_t(dacto8(dac[3 * i + 1])) << 8 | dacto8(dac[3 * i + 2]);
}

GifRecorder::GifRecorder(std::string path, uint32_t refresh_hz)
    : path_(std::move(path)), hz_(refresh_hz), pixels_(vpc::kPageBytes), shown_(vpc::kPageBytes) {}

GifRecorder::~GifRecorder() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

uint32_t GifRecorder::centiseconds(uint32_t n) const {
    uint64_t scaled = uint64_t(n - first_) * 100;
    return uint32_t((scaled + hz_ - 1) / hz_);
}

void GifRecorder::take(const vpc::Picture& pic) {
    std::memcpy(pixels_.data(), pic.pixels, vpc::kPageBytes);
    std::memcpy(dac_, pic.dac, sizeof dac_);
}

void GifRecorder::picture(uint32_t n, const vpc::Picture& pic) {
    if (failed_) return;
    if (!have_) {
        have_ = true;
        first_ = last_ = n;
        start_ = 0;
        take(pic);
        std::memcpy(globaldac_, pic.dac, sizeof globaldac_);
        int err = 0;
        gif_ = EGifOpen(&file_, appendbytes, &err);
        if (!gif_) return void(failed_ = true);
        EGifSetGifVersion(gif_, true);
        ColorMapObject* map = colourmap(globaldac_);
        failed_ = EGifPutScreenDesc(gif_, vpc::kWidth, vpc::kHeight, 8, 0, map) != GIF_OK;
        GifFreeMapObject(map);
        return;
    }
    last_ = n;
    if (!pic.changed) return;
    if (std::memcmp(pixels_.data(), pic.pixels, vpc::kPageBytes) == 0 && std::memcmp(dac_, pic.dac, sizeof dac_) == 0)
        return;
    uint32_t start = centiseconds(n);
    if (start - start_ >= 2) {
        if (!emit(start - start_)) return void(failed_ = true);
        start_ = start;
    }
    // else the pending frame would last under 2 cs: it shows this picture instead
    take(pic);
}

// Writes the pending frame: the rectangle where its colours differ from the
// picture written last (which is what a player shows), with the unchanged
// pixels in it transparent when an index is free for that.
bool GifRecorder::emit(uint32_t delay) {
    const uint8_t* pix = pixels_.data();
    const uint8_t* was = shown_.data();
    uint32_t lut[256];
    for (int i = 0; i < 256; i++) lut[i] = rgb(dac_, i);
    common::Recolour c = common::recolour(lut, shownlut_);
    auto differs = [&](size_t p) { return common::colourdiffers(pix, was, p, c); };

    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    int transparent = NO_TRANSPARENT_COLOR;
    bool samepixels = frames_ > 0 && std::memcmp(pix, was, vpc::kPageBytes) == 0;
    if (frames_ > 0) {
        r = common::changedrect(pix, was, c, boxes_);
        bool used[256] = {};
        if (r.empty()) {
            r = common::Rect{0, 0, 0, 0};  // nothing changed: one transparent pixel carries the delay
        } else {
            for (int y = r.top; y <= r.bottom; y++)
                for (int x = r.left; x <= r.right; x++) {
                    size_t p = size_t(y) * vpc::kWidth + x;
                    if (differs(p)) used[pix[p]] = true;
                }
        }
        for (int i = 255; i >= 0 && transparent == NO_TRANSPARENT_COLOR; i--)
            if (!used[i]) transparent = i;
    }
    int left = r.left, top = r.top, right = r.right, bottom = r.bottom;

    GraphicsControlBlock gcb = {};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = int(delay);
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    size_t extlen = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extlen), ext) != GIF_OK) return false;

    ColorMapObject* local = std::memcmp(dac_, globaldac_, sizeof dac_) != 0 ? colourmap(dac_) : nullptr;
    if (!local && gif_->Image.ColorMap) {
        // giflib drops the copy of the last frame's table without freeing it when a frame has none.
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    int width = right - left + 1, height = bottom - top + 1;
    bool ok = EGifPutImageDesc(gif_, left, top, width, height, false, local) == GIF_OK;
    if (local) GifFreeMapObject(local);

    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = top; ok && y <= bottom; y++) {
        for (int x = left; x <= right; x++) {
            size_t p = size_t(y) * vpc::kWidth + x;
            bool keep = transparent != NO_TRANSPARENT_COLOR && !differs(p);
            line[size_t(x - left)] = keep ? GifPixelType(transparent) : pix[p];
        }
        ok = EGifPutLine(gif_, line.data(), width) == GIF_OK;
    }
    // The player now shows this picture's colours everywhere.
    if (!samepixels) std::memcpy(shown_.data(), pix, vpc::kPageBytes), boxes_.forget();
    std::memcpy(shownlut_, lut, sizeof shownlut_);
    if (ok) frames_++;
    return ok;
}

bool GifRecorder::finish(uint32_t, std::string& error) {
    if (!have_) return true;
    // The last picture lasts until the retrace after the last one seen.
    uint64_t end = (uint64_t(last_ + 1 - first_) * 200 + hz_) / (2 * hz_);
    uint32_t delay = uint32_t(std::max<uint64_t>(end, start_ + 2) - start_);
    if (!failed_ && !emit(delay)) failed_ = true;
    int err = 0;
    if (gif_ && EGifCloseFile(gif_, &err) != GIF_OK) failed_ = true;
    gif_ = nullptr;
    have_ = false;
    if (failed_) {
        error = "cannot write " + path_ + ": the GIF encoder failed";
        return false;
    }
    return writewhole(path_, [&](std::FILE* f) { return std::fwrite(file_.data(), 1, file_.size(), f) == file_.size(); },
                      error);
}

}  // namespace host
