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
#include <cstring>

#include "host/output.h"
#include "host/signals.h"

namespace host {

// libpng's errors end the picture (the write's own error tells why); its
// warnings are not printed: every message is the program's one line.
[[noreturn]] static void pngerror(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void pngwarning(png_structp, png_const_charp) {}

// row: room for one row at the scale, made before the setjmp (which skips destructors).
static bool fillpng(std::FILE* f, const vpc::Picture& pic, uint32_t scale, uint8_t* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, vpc::kWidth * scale, vpc::kHeight * scale, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = {dacto8(pic.dac[3 * i]), dacto8(pic.dac[3 * i + 1]), dacto8(pic.dac[3 * i + 2])};
    png_set_PLTE(png, info, palette, 256);
    // Frames are many and mostly flat: runs of one colour, coded as runs, fast.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < vpc::kHeight; y++) {
        const uint8_t* in = pic.pixels + size_t(y) * vpc::kWidth;
        if (scale == 1) {
            png_write_row(png, in);
            continue;
        }
        for (size_t x = 0; x < size_t(vpc::kWidth) * scale; x++) row[x] = in[x / scale];
        for (uint32_t k = 0; k < scale; k++) png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error, uint32_t scale) {
    std::vector<uint8_t> row(size_t(vpc::kWidth) * scale);
    return writewhole(path, [&](std::FILE* f) { return fillpng(f, pic, scale, row.data()); }, error);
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

void FrameWriter::picture(uint32_t n, const vpc::Picture& pic) {
    last_ = n;
    if (have_ && !pic.changed) return;
    if (have_ && std::memcmp(pixels_, pic.pixels, sizeof pixels_) == 0 && std::memcmp(dac_, pic.dac, sizeof dac_) == 0)
        return;
    std::memcpy(pixels_, pic.pixels, sizeof pixels_);
    std::memcpy(dac_, pic.dac, sizeof dac_);
    have_ = true;
    Frame f{n, std::vector<uint8_t>(pic.pixels, pic.pixels + vpc::kPageBytes), {}};
    std::memcpy(f.dac, pic.dac, sizeof f.dac);

    std::unique_lock<std::mutex> hold(lock_);
    if (workers_.empty()) {
        unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        // Signals go to the run's own thread, where a sleeping poll wakes up for them.
        sigset_t block = caughtsignalset(), old;
        pthread_sigmask(SIG_BLOCK, &block, &old);
        for (unsigned i = 0; i < count; i++) workers_.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    room_.wait(hold, [&] { return queue_.size() < 2 * workers_.size(); });
    if (!error_.empty()) return;
    frames_.push_back(n);
    queue_.push_back(std::move(f));
    ready_.notify_one();
}

void FrameWriter::work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ready_.wait(hold, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Frame f = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        hold.unlock();
        char name[16];
        std::snprintf(name, sizeof name, "/%06u.png", f.retrace);
        std::string error;
        bool ok = writepng(dir_ + name, vpc::Picture{f.pixels.data(), f.dac}, error);
        if (ok) written_++;
        hold.lock();
        if (!ok && error_.empty()) error_ = error;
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
