#include "host/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/outputfile.h"
#include "host/signals.h"

namespace host {

int GifRecorder::put(GifFileType* gif, const GifByteType* data, int len) {
    auto* self = static_cast<GifRecorder*>(gif->UserData);
    if (self->file_.put(data, size_t(len))) return len;
    self->writeerror_ = self->file_.error();
    return 0;
}

static ColorMapObject* colourmap(const uint8_t* dac) {
    static_assert(sizeof(GifColorType) == 3);
    GifColorType colours[256];
    vpc::dacrgb(dac, "RGB", reinterpret_cast<uint8_t*>(colours));
    return GifMakeMapObject(256, colours);
}

GifRecorder::GifRecorder(std::string path, vpc::Refresh refresh, uint32_t scale, bool loop, int stream)
    : path_(std::move(path)), rate_(refresh), scale_(scale), loop_(loop), pixels_(vpc::kPageBytes),
      shown_(vpc::kPageBytes) {
    if (stream >= 0) file_.stream(stream, outputname(path_), runinterrupted);
}

// The application extension that players take as "play for ever".
static bool putloop(GifFileType* gif) {
    static const GifByteType name[] = "NETSCAPE2.0";
    static const GifByteType forever[] = {1, 0, 0};  // sub-block 1: the loop count, 0
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, name) == GIF_OK && EGifPutExtensionBlock(gif, 3, forever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

GifRecorder::~GifRecorder() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

static constexpr uint64_t kNsPerCs = 10000000;

uint64_t GifRecorder::centiseconds(uint32_t n) const {
    uint64_t ns = vpc::retracetime(n, rate_) - vpc::retracetime(first_, rate_);
    return (ns + kNsPerCs - 1) / kNsPerCs;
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
        if (!file_.streaming() && !file_.open(path_, openerror_)) return void(failed_ = true);
        gif_ = EGifOpen(this, put, &giferror_);
        if (!gif_) return void(failed_ = true);
        EGifSetGifVersion(gif_, true);
        ColorMapObject* map = colourmap(globaldac_);
        if (EGifPutScreenDesc(gif_, int(vpc::kWidth * scale_), int(vpc::kHeight * scale_), 8, 0, map) != GIF_OK)
            failed_ = true, giferror_ = gif_->Error;
        GifFreeMapObject(map);
        if (!failed_ && loop_ && !putloop(gif_)) failed_ = true, giferror_ = gif_->Error;
        return;
    }
    last_ = n;
    if (!vpc::difference(pic, pixels_.data(), dac_).any()) return;
    uint64_t start = centiseconds(n);
    if (start - start_ >= 2) {
        if (!emit(start - start_)) {
            failed_ = true;
            giferror_ = gif_->Error;
            return;
        }
        start_ = start;
        // A stream's reader has the frame now.
        if (!file_.flush()) failed_ = true, writeerror_ = file_.error();
        if (failed_) return;
    }
    // else the pending frame would last under 2 cs: it shows this picture instead
    take(pic);
}

// A GIF delay is 16 bits of centiseconds. A longer one is cut into parts of
// at most that, none shorter than 2 cs.
static constexpr uint32_t kLongestDelay = 65535;
static uint32_t firstpart(uint64_t delay) {
    if (delay <= kLongestDelay) return uint32_t(delay);
    return delay - kLongestDelay >= 2 ? kLongestDelay : kLongestDelay - 2;
}

// The frame's graphic control block and image descriptor, with its own
// colour table when it has one; r in the file's pixels (at its scale).
bool GifRecorder::begin(uint32_t delay, int transparent, const common::Rect& r, ColorMapObject* local) {
    GraphicsControlBlock gcb = {};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = int(delay);
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    size_t extlen = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extlen), ext) != GIF_OK) return false;
    if (!local && gif_->Image.ColorMap) {
        // giflib drops the copy of the last frame's table without freeing it when a frame has none.
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    return EGifPutImageDesc(gif_, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, false, local) == GIF_OK;
}

// The rest of a long delay: frames of one transparent pixel, which change nothing.
bool GifRecorder::hold(uint64_t delay) {
    while (delay > 0) {
        uint32_t part = firstpart(delay);
        GifPixelType pixel = 0;
        if (!begin(part, 0, common::Rect{0, 0, 0, 0}, nullptr) || EGifPutLine(gif_, &pixel, 1) != GIF_OK) return false;
        frames_++;
        delay -= part;
    }
    return true;
}

// The highest index that no pixel of r which changed colour has, for the
// pixels that did not; NO_TRANSPARENT_COLOR when every index has one. A
// picture uses few indices: the first candidates are looked for row by row
// (memchr), and only past them every pixel is looked at.
template <class Differs>
static int freeindex(const uint8_t* pix, const common::Rect& r, const Differs& differs) {
    auto changes = [&](int k) {
        for (int y = r.top; y <= r.bottom; y++) {
            const uint8_t* row = pix + size_t(y) * vpc::kWidth;
            const uint8_t *q = row + r.left, *end = row + r.right + 1;
            while ((q = static_cast<const uint8_t*>(std::memchr(q, k, size_t(end - q)))))
                if (differs(size_t(q++ - pix))) return true;
        }
        return false;
    };
    for (int k = 255; k > 251; k--)
        if (!changes(k)) return k;
    bool used[256] = {};
    for (int y = r.top; y <= r.bottom; y++)
        for (int x = r.left; x <= r.right; x++) {
            size_t p = size_t(y) * vpc::kWidth + x;
            if (differs(p)) used[pix[p]] = true;
        }
    for (int k = 251; k >= 0; k--)
        if (!used[k]) return k;
    return NO_TRANSPARENT_COLOR;
}

// Writes the pending frame: the rectangle where its colours differ from the
// picture written last (which is what a player shows), with the unchanged
// pixels in it transparent when an index is free for that.
bool GifRecorder::emit(uint64_t delay) {
    const uint8_t* pix = pixels_.data();
    const uint8_t* was = shown_.data();
    uint32_t lut[256];
    vpc::dacrgb(dac_, "RGB0", reinterpret_cast<uint8_t*>(lut));
    common::Recolour c = common::recolour(lut, shownlut_);
    auto differs = [&](size_t p) { return common::colourdiffers(pix, was, p, c); };

    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    int transparent = NO_TRANSPARENT_COLOR;
    bool samepixels = frames_ > 0 && std::memcmp(pix, was, vpc::kPageBytes) == 0;
    if (frames_ > 0) {
        r = common::changedrect(pix, was, c, boxes_);
        if (r.empty()) {
            r = common::Rect{0, 0, 0, 0};  // nothing changed: one transparent pixel carries the delay
            transparent = 255;
        } else {
            transparent = freeindex(pix, r, differs);
        }
    }
    ColorMapObject* local = std::memcmp(dac_, globaldac_, sizeof dac_) != 0 ? colourmap(dac_) : nullptr;
    uint32_t first = firstpart(delay);
    const int scale = int(scale_);
    common::Rect scaled{r.left * scale, r.top * scale, (r.right + 1) * scale - 1, (r.bottom + 1) * scale - 1};
    bool ok = begin(first, transparent, scaled, local);
    if (local) GifFreeMapObject(local);
    int width = r.right - r.left + 1;

    std::vector<GifPixelType> line(static_cast<size_t>(width)), wide(size_t(width) * scale_);
    for (int y = r.top; ok && y <= r.bottom; y++) {
        for (int x = r.left; x <= r.right; x++) {
            size_t p = size_t(y) * vpc::kWidth + x;
            bool keep = transparent != NO_TRANSPARENT_COLOR && !differs(p);
            line[size_t(x - r.left)] = keep ? GifPixelType(transparent) : pix[p];
        }
        if (scale == 1) {
            ok = EGifPutLine(gif_, line.data(), width) == GIF_OK;
            continue;
        }
        for (size_t x = 0; x < wide.size(); x++) wide[x] = line[x / scale_];
        for (int k = 0; ok && k < scale; k++) ok = EGifPutLine(gif_, wide.data(), width * scale) == GIF_OK;
    }
    // The player now shows this picture's colours everywhere.
    if (!samepixels) std::memcpy(shown_.data(), pix, vpc::kPageBytes), boxes_.forget();
    std::memcpy(shownlut_, lut, sizeof shownlut_);
    if (ok) frames_++;
    return ok && hold(delay - first);
}

bool GifRecorder::finish(uint32_t, std::string& error) {
    if (!have_) return true;
    // The last picture lasts until the retrace after the last one seen, and for the hold.
    uint64_t ns = vpc::retracetime(uint64_t(last_) + 1 + hold_, rate_) - vpc::retracetime(first_, rate_);
    uint64_t end = (ns + kNsPerCs / 2) / kNsPerCs;
    uint64_t delay = std::max<uint64_t>(end, start_ + 2) - start_;
    if (!failed_ && !emit(delay)) failed_ = true, giferror_ = gif_->Error;
    int err = 0;
    if (gif_ && EGifCloseFile(gif_, &err) != GIF_OK && !failed_) failed_ = true, giferror_ = err;
    gif_ = nullptr;
    have_ = false;
    if (failed_) {
        const char* why = GifErrorString(giferror_);
        error = "cannot write " + outputname(path_) + ": " +
                (!openerror_.empty() ? openerror_
                 : writeerror_       ? std::strerror(writeerror_)
                                     : std::string("giflib: ") + (why ? why : "unknown error"));
        return false;
    }
    if (file_.streaming()) return file_.endstream(error);
    return writewhole(path_, [&](std::FILE* f) { return file_.copyto(f); }, error);
}

}  // namespace host
