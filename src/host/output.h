// What a run makes of the pictures the display shows: PNG frames, a GIF,
// a screenshot, a window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/virt/vpc.h"

namespace host {

class Output {
public:
    virtual ~Output() = default;
    // The picture scanned out at the start of retrace n, while the adapter is in mode 0x101.
    virtual void picture(uint32_t n, const vpc::Picture& pic) = 0;
    // The run has ended after `retraces` retraces: write what remains. False, with error, on failure.
    virtual bool finish(uint32_t retraces, std::string& error) {
        (void)retraces;
        (void)error;
        return true;
    }
};

// Writes path whole: fill writes a temporary file beside it, which then
// takes path's name. On failure nothing is left and error says why.
bool writewhole(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& error);
// Checks before the run that path can be created; error says why not.
bool cancreate(const std::string& path, std::string& error);

// An 8-bit indexed PNG of a picture: 640 x 480, the bytes as palette
// indices, a 256-entry palette from the DAC, each level v as (v << 2) | (v >> 4).
bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error);
inline uint8_t dacto8(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// DIR/NNNNNN.png for every retrace whose picture differs from the one
// written last. The files are compressed by a few threads of their own: the
// run goes on while they write.
class FrameWriter : public Output {
public:
    explicit FrameWriter(std::string dir) : dir_(std::move(dir)) {}
    ~FrameWriter() override { stop(); }
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Waits for the files still being written.
    bool finish(uint32_t retraces, std::string& error) override;
    uint32_t written() const { return written_; }

private:
    struct Frame {
        uint32_t retrace;
        std::vector<uint8_t> pixels;
        uint8_t dac[768];
    };
    void work();
    void stop();

    std::string dir_;
    bool have_ = false;
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];

    std::mutex lock_;
    std::condition_variable ready_, room_;
    std::deque<Frame> queue_;
    std::vector<std::thread> workers_;
    bool closing_ = false;
    std::string error_;
    std::atomic<uint32_t> written_{0};
};

// The last picture the display showed, written as writepng does when the run ends.
class Screenshot : public Output {
public:
    explicit Screenshot(std::string path) : path_(std::move(path)) {}
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Nothing is written when no picture was shown.
    bool finish(uint32_t retraces, std::string& error) override;

private:
    std::string path_;
    bool have_ = false;
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];
};

}  // namespace host
