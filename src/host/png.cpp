// PNG pictures: the frames folder and the screenshot.
#include <png.h>
#include <zlib.h>
#include <pthread.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/output.h"
#include "host/signals.h"

namespace host {

// libpng's errors end the picture (the write's own error tells why); its
// warnings are not printed: every message is the program's one line.
[[noreturn]] static void pngerror(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void pngwarning(png_structp, png_const_charp) {}

// Memory for zlib and libpng while one picture is written: taken from a
// block of the writer's own and given back all at once. Had every picture
// allocated and freed its own (zlib's state and the compressed rows are some
// 500 KB), glibc would give the pages back to the kernel and fault them in
// again for each of the hundreds of frames, in every worker: more system
// time than the compression takes.
class Scratch {
public:
    void reset() { used_ = 0; }
    void* allocate(size_t size) {
        size_t at = (used_ + 63) & ~size_t(63);
        if (at + size > sizeof block_) return std::malloc(size);  // more than a picture needs: never so far
        used_ = at + size;
        return block_ + at;
    }
    void release(void* p) {
        auto* b = static_cast<uint8_t*>(p);
        if (b < block_ || b >= block_ + sizeof block_) std::free(p);
    }
    static png_voidp pngallocate(png_structp png, png_alloc_size_t size) {
        return static_cast<Scratch*>(png_get_mem_ptr(png))->allocate(size);
    }
    static void pngrelease(png_structp png, png_voidp p) { static_cast<Scratch*>(png_get_mem_ptr(png))->release(p); }
    static voidpf zallocate(voidpf self, uInt items, uInt size) {
        return static_cast<Scratch*>(self)->allocate(size_t(items) * size);
    }
    static void zrelease(voidpf self, voidpf p) { static_cast<Scratch*>(self)->release(p); }

private:
    alignas(64) uint8_t block_[1 << 20];
    size_t used_ = 0;
};

void layrows(const uint8_t* pixels, uint8_t* rows) {
    for (int y = 0; y < vpc::kHeight; y++, rows += kPngRowBytes, pixels += vpc::kWidth) {
        rows[0] = PNG_FILTER_VALUE_NONE;
        std::memcpy(rows + 1, pixels, vpc::kWidth);
    }
}

// Frames are many and mostly flat. zlib's fastest level finds their runs as
// matches, faster than its run-length strategy; a small hash table (memory
// level 3) is as good for them as the default one and cheaper to clear for
// every picture. Row filters cost time and gain nothing on such pictures, so
// the rows go unfiltered. (bench/frames_bench measures the candidates.)
const PngCompression kFrameCompression{1, Z_DEFAULT_STRATEGY, 3};

// The image data (width x height pixels, rows laid out as layrows lays them)
// compressed in one call of zlib, then the file's chunks: libpng writes the
// signature, the header and the palette, and frames the compressed data as
// one IDAT chunk.
static bool fillpng(std::FILE* f, const uint8_t* rows, uint32_t width, uint32_t height, const uint8_t* dac,
                    const PngCompression& c, Scratch& scratch) {
    size_t bytes = size_t(width + 1) * height;
    scratch.reset();
    z_stream z{};
    z.zalloc = Scratch::zallocate;
    z.zfree = Scratch::zrelease;
    z.opaque = &scratch;
    if (deflateInit2(&z, c.level, Z_DEFLATED, 15, c.memlevel, c.strategy) != Z_OK) return false;
    uLong bound = deflateBound(&z, uLong(bytes));
    auto* idat = static_cast<uint8_t*>(scratch.allocate(bound));
    z.next_in = const_cast<Bytef*>(rows);
    z.avail_in = uInt(bytes);
    z.next_out = idat;
    z.avail_out = uInt(bound);
    bool deflated = deflate(&z, Z_FINISH) == Z_STREAM_END;
    size_t size = z.total_out;
    deflateEnd(&z);
    if (!deflated) return scratch.release(idat), false;

    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning, &scratch,
                                                Scratch::pngallocate, Scratch::pngrelease);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        scratch.release(idat);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    static_assert(sizeof(png_color) == 3);
    png_color palette[256];
    vpc::dacrgb(dac, "RGB", reinterpret_cast<uint8_t*>(palette));
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    png_write_chunk(png, kIdat, idat, size);
    png_write_chunk(png, kIend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    scratch.release(idat);
    return true;
}

// At a scale above 1 every pixel is a square of scale x scale pixels.
bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error, uint32_t scale) {
    uint32_t width = vpc::kWidth * scale, height = vpc::kHeight * scale;
    size_t rowbytes = size_t(width) + 1;
    auto rows = std::unique_ptr<uint8_t[]>(new uint8_t[rowbytes * height]);
    if (scale == 1) {
        layrows(pic.pixels, rows.get());
    } else {
        for (uint32_t y = 0; y < height; y++) {
            uint8_t* row = rows.get() + rowbytes * y;
            const uint8_t* in = pic.pixels + size_t(y / scale) * vpc::kWidth;
            row[0] = PNG_FILTER_VALUE_NONE;
            for (uint32_t x = 0; x < width; x++) row[1 + x] = in[x / scale];
        }
    }
    auto scratch = std::unique_ptr<Scratch>(new Scratch);
    return writewhole(
        path, [&](std::FILE* f) { return fillpng(f, rows.get(), width, height, pic.dac, kFrameCompression, *scratch); },
        error);
}

bool encodepng(std::FILE* f, const uint8_t* rows, const uint8_t* dac, const PngCompression& c) {
    static thread_local std::unique_ptr<Scratch> scratch = std::unique_ptr<Scratch>(new Scratch);
    return fillpng(f, rows, vpc::kWidth, vpc::kHeight, dac, c, *scratch);
}

// NNNNNN.png, and the temporary NNNNNN.png.tmpPID of a run that was killed.
static bool isframepng(const std::string& name) {
    size_t digits = name.find_first_not_of("0123456789");
    if (digits == std::string::npos || digits < 6 || name.compare(digits, 4, ".png") != 0) return false;
    std::string rest = name.substr(digits + 4);
    return rest.empty() || (rest.size() > 4 && rest.compare(0, 4, ".tmp") == 0 &&
                            rest.find_first_not_of("0123456789", 4) == std::string::npos);
}

bool isframesfile(const std::string& name) { return name == kFramesManifest || isframepng(name); }

bool clearframes(const std::string& dir, std::string& error) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        error = "cannot read " + dir + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!isframesfile(name)) continue;
        std::string path = dir + "/" + name;
        if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {  // a folder of that name is not ours
            error = "cannot remove " + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
    }
    closedir(d);
    return ok;
}

FrameWriter::Copy* FrameWriter::take() {
    if (free_.empty()) {
        copies_.push_back(std::unique_ptr<Copy>(new Copy));  // not zeroed: a picture fills it
        free_.push_back(copies_.back().get());
    }
    Copy* c = free_.back();
    free_.pop_back();
    return c;
}

void FrameWriter::release(Copy* copy) {
    if (--copy->uses == 0) free_.push_back(copy);
}

void FrameWriter::picture(uint32_t n, const vpc::Picture& pic) {
    last_ = n;
    // latest_ is the main thread's own: the workers only read the copies they are given.
    if (latest_ && !vpc::difference(pic, latest_->rows + 1, latest_->dac, kPngRowBytes).any()) return;

    std::unique_lock<std::mutex> hold(lock_);
    if (workers_.empty()) {
        // Two workers: every thread more costs CPU time (they share the
        // caches and cores with the run and each other), and two write the
        // show's frames in a fortieth of its length.
        unsigned count = std::max(1u, std::min(kWorkers, std::thread::hardware_concurrency()));
        // Signals go to the run's own thread, where a sleeping poll wakes up for them.
        sigset_t block = caughtsignalset(), old;
        pthread_sigmask(SIG_BLOCK, &block, &old);
        for (unsigned i = 0; i < count; i++) workers_.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // A full queue waits until the workers have taken half of it: one wake-up
    // for many frames, as waking a thread costs more than copying a picture.
    if (queue_.size() >= kQueued) {
        waiting_ = true;
        room_.wait(hold, [&] { return queue_.size() <= kQueued / 2 || !error_.empty(); });
        waiting_ = false;
    }
    if (!error_.empty()) return;
    Copy* copy = take();
    hold.unlock();
    layrows(pic.pixels, copy->rows);
    std::memcpy(copy->dac, pic.dac, sizeof copy->dac);
    hold.lock();
    copy->uses = 2;  // the latest picture, and the frame
    if (latest_) release(latest_);
    latest_ = copy;
    frames_.push_back(n);
    queue_.push_back(Frame{n, copy});
    if (idle_ > 0) ready_.notify_one();
}

void FrameWriter::work() {
    auto scratch = std::unique_ptr<Scratch>(new Scratch);
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (queue_.empty() && !closing_) {
            idle_++;
            ready_.wait(hold, [&] { return closing_ || !queue_.empty(); });
            idle_--;
        }
        if (queue_.empty()) return;
        Frame f = queue_.front();
        queue_.pop_front();
        hold.unlock();
        char name[16];
        std::snprintf(name, sizeof name, "/%06u.png", f.retrace);
        std::string error;
        bool ok = writewhole(
            dir_ + name, [&](std::FILE* file) { return fillpng(file, f.copy->rows, vpc::kWidth, vpc::kHeight, f.copy->dac, kFrameCompression, *scratch); },
            error);
        if (ok) written_++;
        hold.lock();
        release(f.copy);
        if (!ok && error_.empty()) error_ = error;
        if (waiting_ && (queue_.size() <= kQueued / 2 || !error_.empty())) room_.notify_one();
    }
}

void FrameWriter::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

bool FrameWriter::finish(uint32_t, std::string& error) {
    stop();
    error = error_;
    if (!error_.empty()) return false;
    return !manifest_ || frames_.empty() || writemanifest(error);
}

// Each frame lasts until the next one, the last until the retrace after the
// last one seen. The times are rounded to the microsecond from the first
// frame on, not one by one, so that the durations add up to the run.
bool FrameWriter::writemanifest(std::string& error) const {
    std::string text = "ffconcat version 1.0\n";
    uint64_t origin = vpc::retracetime(frames_.front(), rate_);
    auto microseconds = [&](uint32_t n) { return (vpc::retracetime(n, rate_) - origin + 500) / 1000; };
    char line[64];
    for (size_t i = 0; i < frames_.size(); i++) {
        uint32_t next = i + 1 < frames_.size() ? frames_[i + 1] : last_ + 1;
        uint64_t us = microseconds(next) - microseconds(frames_[i]);
        std::snprintf(line, sizeof line, "file %06u.png\nduration %llu.%06llu\n", frames_[i],
                      (unsigned long long)(us / 1000000), (unsigned long long)(us % 1000000));
        text += line;
    }
    return writewhole(dir_ + "/" + kFramesManifest,
                      [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, error);
}

void Screenshot::picture(uint32_t, const vpc::Picture& pic) {
    if (have_ && !pic.changed) return;
    std::memcpy(pixels_, pic.pixels, sizeof pixels_);
    std::memcpy(dac_, pic.dac, sizeof dac_);
    have_ = true;
}

bool Screenshot::finish(uint32_t, std::string& error) {
    return !have_ || writepng(path_, vpc::Picture{pixels_, dac_}, error, scale_);
}

}  // namespace host
