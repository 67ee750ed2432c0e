// Recordings into a pipe or a FIFO: the formats written front to back
// reach the reader as they are made, the same as into a file; the others
// come whole at the end, byte for byte as a file has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "common/status.h"
#include "tests/harness.h"
#include "tests/recording.h"
#ifdef BOOTSHOW_VIDEO
#include "tests/video.h"
#endif

namespace fs = std::filesystem;

namespace {

// The reader of a FIFO, on a thread of its own: it opens the FIFO (which
// waits for the program's open) and reads what comes, unless it is told to
// stall, when it holds the FIFO open and reads nothing until go().
class FifoReader {
public:
    FifoReader(const std::string& path, bool stall = false) : stalled_(stall) {
        thread_ = std::thread([this, path] {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            char buf[1 << 16];
            for (;;) {
                while (stalled_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ssize_t n = read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                std::lock_guard<std::mutex> hold(lock_);
                bytes_.append(buf, size_t(n));
            }
            close(fd);
        });
    }
    ~FifoReader() { join(); }
    std::string bytes() {
        std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }
    void go() { stalled_ = false; }
    // Reads to the end: the program has closed the FIFO.
    std::string join() {
        go();
        if (thread_.joinable()) thread_.join();
        return bytes();
    }

private:
    std::atomic<bool> stalled_;
    std::mutex lock_;
    std::string bytes_;
    std::thread thread_;
};

// How many whole images the start of a GIF holds.
size_t gifimages(const std::string& s) {
    size_t at = 13, images = 0;
    auto u8 = [&](size_t i) { return uint8_t(s[i]); };
    if (s.size() < at) return 0;
    if (u8(10) & 0x80) at += 3u << ((u8(10) & 7) + 1);
    auto subblocks = [&] {
        while (at < s.size() && u8(at) != 0) at += size_t(u8(at)) + 1;
        return ++at <= s.size();
    };
    while (at < s.size()) {
        if (u8(at) == 0x21) {
            at += 2;
            if (!subblocks()) break;
        } else if (u8(at) == 0x2C) {
            if (at + 10 > s.size()) break;
            uint8_t flags = u8(at + 9);
            at += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0) + 1;  // the descriptor, a local table, the code size
            if (!subblocks()) break;
            images++;
        } else {
            break;
        }
    }
    return images;
}

// Matroska's Cluster: in a stream, one a frame, written whole.
const std::string kCluster("\x1F\x43\xB6\x75", 4);

struct Stream {
    const char* name;
    const char* extension;
    bool video;
};

// The show waits at its start screen for a key that comes only after hours
// of virtual time: the reader has the first frame while it waits. A signal
// then ends the run, and the rest of the recording comes.
TEST(Streaming, AReaderHasTheFirstFramesWhileTheShowStillWaits) {
    const Stream streams[] = {
        {"GIF", ".gif", false},
#ifdef BOOTSHOW_VIDEO
        {"FFV1 in Matroska", ".mkv", true},
        {"VP9 in WebM", ".webm", true},
#endif
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        std::string dir = scratchdir("streamfirst");
        std::string fifo = dir + "/live" + s.extension;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);
        Program run({}, "--headless --keys=100000000:x --record=" + fifo + " --screenshot=" + dir + "/last.png /w",
                    dir + "/stderr");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto firstframe = [&] {
            std::string b = reader.bytes();
            return s.video ? b.find(kCluster) != std::string::npos : gifimages(b) >= 1;
        };
        while (!firstframe() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(firstframe()) << "no frame came";
        EXPECT_TRUE(run.running()) << "the frame came only at the end of the run";
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(20), common::kStatusTerminated);
        std::string bytes = reader.join();
        EXPECT_EQ(readfile(dir + "/stderr"), "");
        std::ofstream(dir + "/got" + s.extension, std::ios::binary) << bytes;
        if (!s.video) {
            DecodedGif gif = decodegif(dir + "/got.gif");
            ASSERT_TRUE(gif.ok) << gif.error;
            EXPECT_GE(gif.frames.size(), 2u) << "the mode set's black, then the start screen (held on in frames of its own)";
            EXPECT_TRUE(gif.frames.back().canvas == readpngrgb(dir + "/last.png"));
        }
#ifdef BOOTSHOW_VIDEO
        if (s.video) {
            DecodedVideo video = decodevideo(dir + "/got" + s.extension);
            ASSERT_TRUE(video.ok) << video.error;
            ASSERT_EQ(video.frames.size(), 2u) << "the mode set's black, then the start screen";
            if (std::string(s.extension) == ".mkv") {  // lossless
                EXPECT_TRUE(video.frames.back().rgb == readpngrgb(dir + "/last.png"));
            }
        }
#endif
        fs::remove_all(dir);
    }
}

// The same run into a FIFO and into a file: the GIF and the MP4 are the
// same bytes (the MP4 comes whole at the end, as an animated PNG does); the
// streamed Matroska and WebM, which have no index and no sizes of the
// whole, decode to the same frames at the same times.
TEST(Streaming, AStreamIsTheRecordingThatAFileHas) {
    struct Case {
        const char* extension;
        bool samebytes;
    } cases[] = {
        {".gif", true},
#ifdef BOOTSHOW_VIDEO
        {".mp4", true}, {".mkv", false}, {".webm", false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        std::string dir = scratchdir("streamsame");
        std::string fifo = dir + "/live" + c.extension, file = dir + "/file" + c.extension, err;
        ASSERT_EQ(runprogram("--headless --record=" + file + " /k2", &err), 2) << err;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);
        EXPECT_EQ(runprogram("--headless --record=" + fifo + " /k2", &err), 2) << err;
        std::string streamed = reader.join(), filed = readfile(file);
        ASSERT_GT(filed.size(), 10000u);
        if (c.samebytes) {
            EXPECT_TRUE(streamed == filed) << streamed.size() << " bytes against " << filed.size();
        } else {
#ifdef BOOTSHOW_VIDEO
            EXPECT_EQ(streamed.find("\x1C\x53\xBB\x6B"), std::string::npos) << "no index (Cues)";
            std::ofstream(dir + "/got" + c.extension, std::ios::binary) << streamed;
            DecodedVideo a = decodevideo(file), b = decodevideo(dir + "/got" + c.extension);
            ASSERT_TRUE(a.ok) << a.error;
            ASSERT_TRUE(b.ok) << b.error;
            ASSERT_EQ(a.frames.size(), b.frames.size());
            for (size_t k = 0; k < a.frames.size(); k++) {
                EXPECT_EQ(a.frames[k].time, b.frames[k].time) << "frame " << k;
                EXPECT_TRUE(a.frames[k].rgb == b.frames[k].rgb) << "frame " << k;
            }
#endif
        }
        fs::remove_all(dir);
    }
}

// A reader that goes away while the run writes to it: the run ends with
// the failure's one line and 74, the other outputs whole.
TEST(Streaming, AReaderThatGoesAwayEndsTheRunWith74) {
    const char* extensions[] = {
        ".gif",
#ifdef BOOTSHOW_VIDEO
        ".mkv",
#endif
    };
    for (const char* ext : extensions) {
        SCOPED_TRACE(ext);
        std::string dir = scratchdir("streamgone");
        std::string fifo = dir + "/live" + ext;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread reader([&] {
            int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            char buf[4096];
            (void)!read(fd, buf, sizeof buf);
            close(fd);
        });
        std::string err;
        EXPECT_EQ(runprogram("--headless --record-scale=4 --record=" + fifo + " --screenshot=" + dir + "/last.png /k2", &err),
                  common::kStatusIoError);
        reader.join();
        EXPECT_EQ(err, "bootshow: cannot write " + fifo + ": Broken pipe\n");
        EXPECT_GT(fs::file_size(dir + "/last.png"), 0u) << "the screenshot is whole";
        fs::remove_all(dir);
    }
}

// A reader that holds the FIFO open and reads nothing holds the run up. A
// signal ends it all the same: the ending waits for the reader, which then
// has the whole recording, or a second signal ends the program at once.
TEST(Streaming, ASignalEndsARunThatAStalledReaderHoldsUp) {
    struct Case {
        const char* extension;
        const char* args;  // a GIF at scale 8 whose first frame fills the pipe; a video whose queue fills up
    } cases[] = {
        {".gif", "--record-scale=8 /k2"},
#ifdef BOOTSHOW_VIDEO
        {".mkv", "--record-scale=2 /k2"},
#endif
    };
    for (const Case& c : cases) {
        for (int second : {0, SIGINT}) {
            SCOPED_TRACE(std::string(c.extension) + (second ? ", a second signal" : ", the reader reads"));
            std::string dir = scratchdir("streamstall");
            std::string fifo = dir + "/live" + c.extension;
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            FifoReader reader(fifo, true);
            Program run({}, "--headless --record=" + fifo + " " + c.args, dir + "/stderr");
            // Until it waits for the reader: its CPU time stands still.
            auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (double was = -1, now = 0; run.running() && now != was && std::chrono::steady_clock::now() < bound;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                was = now, now = run.cpuseconds();
            }
            run.signal(SIGTERM);
            EXPECT_EQ(run.wait(1), -1) << "the ending waits for the reader";
            if (second) {
                run.signal(second);
                EXPECT_EQ(run.wait(5), common::kStatusSignal + second);
                reader.join();
                fs::remove_all(dir);
                continue;
            }
            std::string bytes = reader.join();
            EXPECT_EQ(run.wait(20), common::kStatusTerminated);
            EXPECT_EQ(readfile(dir + "/stderr"), "");
            std::ofstream(dir + "/got" + c.extension, std::ios::binary) << bytes;
            if (std::string(c.extension) == ".gif") {
                DecodedGif gif = decodegif(dir + "/got.gif");
                EXPECT_TRUE(gif.ok) << gif.error;
            } else {
#ifdef BOOTSHOW_VIDEO
                DecodedVideo video = decodevideo(dir + "/got" + c.extension);
                EXPECT_TRUE(video.ok) << video.error;
                EXPECT_GT(video.frames.size(), 2u);
#endif
            }
            fs::remove_all(dir);
        }
    }
}

}  // namespace
