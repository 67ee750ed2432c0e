// What a run makes of the pictures the display shows: PNG frames, a GIF,
// a screenshot, a window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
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

// The path of standard output as an output ("--record=-").
constexpr char kStandardOutput[] = "-";
// A path as messages name it: "standard output" for "-".
std::string outputname(const std::string& path);

// Writes path whole, the one way every output file is written. A file, new
// or regular, is filled as a temporary file beside it, which then takes its
// name (keeping the old file's permissions); a symbolic link is written
// through to its target the same way. A character or block device, a FIFO
// and standard output take the bytes directly, as fill writes them (the
// stream may not be seekable). On failure error says why, and nothing is
// left of a file.
bool writewhole(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& error);
// Checks before the run that path can be created (for standard output: that
// it is open and not a terminal); error says why not.
bool cancreate(const std::string& path, std::string& error);

// The file an output path names, its links followed: two outputs must not name one.
struct OutputFile {
    std::string path;      // absolute, with its links resolved; "-" for standard output
    bool exists = false;   // then device and inode tell it too (a hard link, /dev/stdout)
    uint64_t device = 0, inode = 0;
    bool same(const OutputFile& other) const;
    std::string folder() const;  // the folder it is in
    std::string name() const;    // its name in that folder
};
OutputFile outputfile(const std::string& path);

// Standard input, output and error that were closed when the program
// started are opened on /dev/null, so that no file the run opens takes
// their place (a message would land in it); standard output remembers that
// it was closed, so that writing to it still fails.
void guardstandardstreams();
bool standardoutputclosed();
// Writes text to standard output whole; error says why not.
bool writestandardoutput(const std::string& text, std::string& error);

// An 8-bit indexed PNG of a picture: 640 x 480, the bytes as palette
// indices, a 256-entry palette from the DAC, each level v as (v << 2) | (v >> 4).
// At a scale above 1 every pixel is a square of scale x scale pixels.
bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error, uint32_t scale = 1);
// A picture as a PNG's image data before compression: each row after its
// filter byte (none). The frames writer copies a picture straight into this.
constexpr size_t kPngRowBytes = vpc::kWidth + 1;
constexpr size_t kPngRowsBytes = kPngRowBytes * vpc::kHeight;
void layrows(const uint8_t* pixels, uint8_t* rows);
// How a frame's image data is compressed: zlib's level, strategy and memory
// level. bench/frames_bench measures the candidates.
struct PngCompression {
    int level, strategy, memlevel;
};
extern const PngCompression kFrameCompression;
// The PNG of laid-out rows and a DAC into f, compressed so (for the benchmark).
bool encodepng(std::FILE* f, const uint8_t* rows, const uint8_t* dac, const PngCompression& c);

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

// The last picture the display showed, written as writepng does when the run ends.
class Screenshot : public Output {
public:
    explicit Screenshot(std::string path, uint32_t scale = 1) : path_(std::move(path)), scale_(scale) {}
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Nothing is written when no picture was shown.
    bool finish(uint32_t retraces, std::string& error) override;

private:
    std::string path_;
    uint32_t scale_;
    bool have_ = false;
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];
};

}  // namespace host
