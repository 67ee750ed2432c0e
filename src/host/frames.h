// The frames folder: a PNG for every distinct picture, and the list of
// their durations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/output.h"
#include "host/png.h"

namespace host {

// The frames folder's list of the frames and their durations, in the format
// of FFmpeg's concat demuxer: written last, only when every frame is whole.
constexpr char kFramesManifest[] = "frames.ffconcat";
// A name of the frames writer's own in its folder: NNNNNN.png (and its
// temporary files), and the manifest.
bool isframesfile(const std::string& name);
// Removes the files of the frames writer's own from dir, which an earlier
// run left there; false, with error, when one cannot be removed.
bool clearframes(const std::string& dir, std::string& error);

// DIR/NNNNNN.png for every retrace whose picture differs from the one
// written last, and at the end DIR/frames.ffconcat with each frame's true
// duration. The files are compressed by a few threads of their own: the run
// goes on while they write. Each picture is copied once, into a buffer of a
// small pool that the writer uses again; the next picture is compared with it.
class FrameWriter : public Output {
public:
    FrameWriter(std::string dir, vpc::Refresh rate) : dir_(std::move(dir)), rate_(rate) {}
    ~FrameWriter() override { stop(); }
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Waits for the files still being written, then writes the manifest.
    bool finish(uint32_t retraces, std::string& error) override;
    // The run has failed elsewhere: the frames are not a finished set, and get no manifest.
    void dropmanifest() { manifest_ = false; }
    uint32_t written() const { return written_; }

private:
    struct Copy {
        uint8_t rows[kPngRowsBytes];
        uint8_t dac[768];
        int uses = 0;  // the latest picture, a frame waiting or being written
    };
    struct Frame {
        uint32_t retrace;
        Copy* copy;
    };
    Copy* take();                 // a free copy, under lock_
    void release(Copy* copy);     // one use fewer, under lock_
    void work();
    void stop();

    bool writemanifest(std::string& error) const;

    std::string dir_;
    vpc::Refresh rate_;
    bool manifest_ = true;
    std::vector<uint32_t> frames_;  // the retraces of the frames, in order
    uint32_t last_ = 0;             // the latest retrace seen
    Copy* latest_ = nullptr;        // the picture queued last
    std::vector<std::unique_ptr<Copy>> copies_;
    std::vector<Copy*> free_;

    static constexpr unsigned kWorkers = 2;
    static constexpr size_t kQueued = 16;  // frames waiting for a worker, at most

    std::mutex lock_;
    std::condition_variable ready_, room_;
    unsigned idle_ = 0;     // workers waiting for a frame
    bool waiting_ = false;  // the run waits for room in the queue
    std::deque<Frame> queue_;
    std::vector<std::thread> workers_;
    bool closing_ = false;
    std::string error_;
    std::atomic<uint32_t> written_{0};
};

}  // namespace host
