// The recordings: those through FFmpeg (animated PNG, H.264, VP9, FFV1), the
// scaled ones and the GIF's indices, decoded and held against the pictures.
#include <gtest/gtest.h>

#include <signal.h>
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's allocator
#endif

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/status.h"
#include "host/gif.h"
#include "host/frames.h"
#include "host/options.h"
#include "host/record.h"
#include "host/signals.h"
#include "tests/harness.h"
#include "tests/recording.h"
#include "tests/video.h"

namespace fs = std::filesystem;

namespace {

struct Format {
    const char* name;
    host::RecordFormat format;
    const char* extension;
    double minpsnr;  // dB, every frame; 0: exact
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// H.264 and VP9 carry the pictures in 4:2:0: the colour of a 2 x 2 block is
// shared, which the show's one-pixel lines of colour on black feel most.
// Measured here on the whole show: H.264 (CRF 18) 34.7 dB at the worst
// frame, VP9 (CRF 30) 33.9 dB; the bounds leave a margin for other builds
// of the encoders.
const Format kFormats[] = {
    {"apng", host::RecordFormat::apng, ".apng", 0},
    {"ffv1", host::RecordFormat::mkv, ".mkv", 0},
    {"h264", host::RecordFormat::mp4, ".mp4", 32},
    {"vp9", host::RecordFormat::webm, ".webm", 31},
};

// How far a frame's time may be from its picture's: Matroska and WebM
// keep time stamps in milliseconds.
constexpr double kStampSlack = 0.0005 + 1e-9;

class ShowVideo : public Bench, public ::testing::WithParamInterface<Format> {};

TEST_P(ShowVideo, DecodedFramesAreThePngFramesOfTheSameRunAtTheirTimes) {
    const Format& f = GetParam();
    std::string dir = scratchdir(std::string("showvideo.") + f.name);
    fs::create_directories(dir + "/frames");
    host::FrameWriter frames(dir + "/frames", vpc::hertz(60));
    std::string path = dir + "/show" + f.extension, error;
    std::unique_ptr<host::Output> recorder = host::makerecorder({path, f.format, vpc::hertz(60), 1, false}, error);
    ASSERT_TRUE(recorder) << error;
    host_->addoutput(&frames);
    host_->addoutput(recorder.get());
    EXPECT_EQ(runmain({"/k2"}), 2);
    uint32_t retraces = vpc::machine.retraces;
    ASSERT_TRUE(frames.finish(retraces, error)) << error;
    ASSERT_TRUE(recorder->finish(retraces, error)) << error;

    std::vector<NumberedFrame> pngs = readframes(dir + "/frames");
    ASSERT_GT(pngs.size(), 100u);
    DecodedVideo video = decodevideo(path);
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    ASSERT_EQ(video.frames.size(), pngs.size()) << "a frame for every picture, no more";
    uint32_t first = pngs.front().retrace;
    // An animated PNG says each frame's delay as a fraction: exact. (Its
    // demuxer counts in units of 10 us, which do not hold 1/60 s.)
    ApngTiming apng;
    if (f.format == host::RecordFormat::apng) {
        apng = apngtiming(path);
        EXPECT_EQ(apng.plays, 1);
        ASSERT_EQ(apng.delays.size(), pngs.size());
    }
    double worst = 1000, sum = 0;
    for (size_t k = 0; k < pngs.size(); k++) {
        SCOPED_TRACE("frame " + std::to_string(k) + ", retrace " + std::to_string(pngs[k].retrace));
        if (f.format == host::RecordFormat::apng) {
            uint32_t until = k + 1 < pngs.size() ? pngs[k + 1].retrace : retraces + 1;
            auto [num, den] = apng.delays[k];
            EXPECT_EQ(uint64_t(num) * 60, uint64_t(until - pngs[k].retrace) * den) << num << "/" << den << " s";
        } else {
            EXPECT_NEAR(video.frames[k].time, (pngs[k].retrace - first) / 60.0, kStampSlack);
        }
        if (f.minpsnr == 0) {
            ASSERT_TRUE(video.frames[k].rgb == pngs[k].rgb) << "not the picture: " << psnr(pngs[k].rgb, video.frames[k].rgb) << " dB";
            continue;
        }
        double db = psnr(pngs[k].rgb, video.frames[k].rgb);
        worst = std::min(worst, db), sum += db;
        EXPECT_GE(db, f.minpsnr);
    }
    if (f.minpsnr > 0) {
        RecordProperty("worst_psnr_db", std::to_string(worst));
        RecordProperty("mean_psnr_db", std::to_string(sum / double(pngs.size())));
        std::printf("%s: PSNR %.2f dB at the worst frame, %.2f dB on average\n", f.name, worst, sum / double(pngs.size()));
    }
    // /K2 ends in mode 0x101: the last picture stays until the end of the run.
    // Matroska and WebM keep the frames' times and the whole length (their
    // blocks have no lengths), MP4 both, an animated PNG the lengths only.
    double length = (retraces + 1 - first) / 60.0;
    if (f.format == host::RecordFormat::apng || f.format == host::RecordFormat::mp4) {
        EXPECT_NEAR(video.end(), length, 1 / 60.0) << "the frames' own lengths";
    }
    if (f.format != host::RecordFormat::apng) {
        EXPECT_NEAR(video.duration, length, 1 / 60.0) << "the container's";
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Formats, ShowVideo, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// A synthetic picture: blocks of colour, a one-pixel grid of colour 3, and
// new levels for colour 1 in every other picture.
void makepicture(uint32_t id, std::vector<uint8_t>& pixels, uint8_t* dac) {
    std::fill(pixels.begin(), pixels.end(), 0);
    std::memset(dac, 0, 768);
    for (int i = 1; i < 8; i++) dac[3 * i] = uint8_t(9 * i), dac[3 * i + 1] = uint8_t(63 - 9 * i), dac[3 * i + 2] = 40;
    if (id % 2) dac[3] = uint8_t(id * 7 % 64), dac[4] = uint8_t(id * 13 % 64);
    int x0 = int(id * 53 % 560), y0 = int(id * 31 % 400);
    for (int y = y0; y < y0 + 80; y++) std::memset(&pixels[size_t(y) * 640 + x0], int(1 + id % 6), 80);
    for (int y = 0; y < 480; y += 16) std::memset(&pixels[size_t(y) * 640], 3, 640);
    for (int x = int(id % 7); x < 640; x += 32)
        for (int y = 0; y < 480; y++) pixels[size_t(y) * 640 + x] = 1;
}

// Every format at --record-scale=3 and 70 Hz: 1920 x 1440 frames that are
// the pictures with every pixel tripled, at their times.
class ScaledVideo : public ::testing::TestWithParam<Format> {};

TEST_P(ScaledVideo, FramesAreThePicturesTripledAtTheirTimes) {
    const Format& f = GetParam();
    std::string dir = scratchdir(std::string("scaledvideo.") + f.name);
    std::string path = dir + "/run" + f.extension, error;
    std::unique_ptr<host::Output> recorder = host::makerecorder({path, f.format, vpc::hertz(70), 3, false}, error);
    ASSERT_TRUE(recorder) << error;
    const uint32_t runs[] = {1, 3, 2, 7, 1, 1, 5, 40};
    std::vector<uint8_t> pixels(vpc::kPageBytes);
    uint8_t dac[768];
    std::vector<Rgb> shown;
    std::vector<uint32_t> starts;
    uint32_t n = 5;  // the first picture comes at retrace 5: the recording starts there
    for (uint32_t i = 0; i < std::size(runs); i++) {
        makepicture(i, pixels, dac);
        shown.push_back(scaled(torgb(pixels.data(), dac), 3));
        starts.push_back(n - 5);
        for (uint32_t r = 0; r < runs[i]; r++, n++) recorder->picture(n, vpc::Picture{pixels.data(), dac, r == 0});
    }
    ASSERT_TRUE(recorder->finish(n, error)) << error;
    double length = (n - 5) / 70.0;

    if (f.format == host::RecordFormat::gif) {
        DecodedGif gif = decodegif(path);
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, 1920);
        EXPECT_EQ(gif.height, 1440);
        // Pictures shown for under 2 cs give way to the next (GifTiming tests the rule).
        for (const GifFrame& g : gif.frames)
            EXPECT_TRUE(std::find(shown.begin(), shown.end(), g.canvas) != shown.end()) << "frame at " << g.start << " cs";
        EXPECT_TRUE(gif.frames.back().canvas == shown.back());
        EXPECT_NEAR(gif.total() / 100.0, length, 0.01);
        fs::remove_all(dir);
        return;
    }
    DecodedVideo video = decodevideo(path);
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1440);
    ASSERT_EQ(video.frames.size(), shown.size());
    ApngTiming apng = f.format == host::RecordFormat::apng ? apngtiming(path) : ApngTiming{};
    for (size_t k = 0; k < shown.size(); k++) {
        SCOPED_TRACE("picture " + std::to_string(k));
        if (f.format == host::RecordFormat::apng) {
            ASSERT_EQ(apng.delays.size(), shown.size());
            auto [num, den] = apng.delays[k];
            EXPECT_EQ(uint64_t(num) * 70, uint64_t(runs[k]) * den) << num << "/" << den << " s";
        } else {
            EXPECT_NEAR(video.frames[k].time, starts[k] / 70.0, kStampSlack);
        }
        if (f.minpsnr == 0) {
            EXPECT_TRUE(video.frames[k].rgb == shown[k]) << psnr(shown[k], video.frames[k].rgb) << " dB";
        } else {
            EXPECT_GE(psnr(shown[k], video.frames[k].rgb), f.minpsnr);
        }
    }
    if (f.format == host::RecordFormat::apng || f.format == host::RecordFormat::mp4) {
        EXPECT_NEAR(video.end(), length, 1 / 70.0);
    }
    if (f.format != host::RecordFormat::apng) {
        EXPECT_NEAR(video.duration, length, 1 / 70.0);
    }
    fs::remove_all(dir);
}

const Format kGif{"gif", host::RecordFormat::gif, ".gif", 0};

// A picture held for 42 hours (a window left at its final key): longer than
// MP4's 32-bit lengths at the muxer's own 15360 ticks a second, and than an
// animated PNG's 65535/65535 s delays, which then go on in frames of the same
// picture: the encoder's packet again, numbered on (it encoded every one,
// and a signal waited for them). The first picture is held for hours too (the
// file's first frame is the PNG's own image, which a later frame cannot
// repeat), the long one in the middle and at the end. Every format keeps the
// lengths and the pictures.
class LongHold : public ::testing::TestWithParam<Format> {};

TEST_P(LongHold, PicturesHeldForHoursKeepTheirLengthsAndPictures) {
    const Format& f = GetParam();
    std::string dir = scratchdir(std::string("longhold.") + f.name);
    std::string path = dir + "/run" + f.extension, error;
    std::unique_ptr<host::Output> recorder = host::makerecorder({path, f.format, vpc::hertz(60), 1, false}, error);
    ASSERT_TRUE(recorder) << error;
    std::vector<uint8_t> pixels(vpc::kPageBytes);
    uint8_t dac[768];
    const uint32_t holds[] = {200000, 9000000, 1000, 9000000};  // retraces: 56 minutes, 41.7 hours, ...
    std::vector<Rgb> shown;
    uint32_t n = 1;
    for (int k = 0; k < 4; k++) {
        makepicture(k, pixels, dac);
        shown.push_back(torgb(pixels.data(), dac));
        for (uint32_t r = 0; r < holds[k]; r++, n++) recorder->picture(n, vpc::Picture{pixels.data(), dac, r == 0});
    }
    ASSERT_TRUE(recorder->finish(n, error)) << error;
    double length = (n - 1) / 60.0;
    DecodedVideo video = decodevideo(path);
    ASSERT_TRUE(video.ok) << video.error;
    ASSERT_GE(video.frames.size(), 4u);
    // Each frame shows the picture of its time (where the format loses, the nearest of them).
    auto nearest = [&](const Rgb& rgb) {
        size_t best = 0;
        for (size_t j = 1; j < shown.size(); j++)
            if (psnr(rgb, shown[j]) > psnr(rgb, shown[best])) best = j;
        return best;
    };
    double start = 0;
    size_t k = 0;
    for (const VideoFrame& frame : video.frames) {
        while (k + 1 < 4 && frame.time >= start + holds[k] / 60.0 - 1e-3) start += holds[k++] / 60.0;
        EXPECT_TRUE(f.minpsnr > 0 ? nearest(frame.rgb) == k : frame.rgb == shown[k]) << "the frame at " << frame.time << " s";
    }
    EXPECT_EQ(k, 3u);
    if (f.format == host::RecordFormat::apng) {
        ApngTiming apng = apngtiming(path);
        EXPECT_TRUE(apng.numbered);
        uint64_t num = 0;  // the delays' sum in 1/60 s
        for (auto [n60, den] : apng.delays) {
            EXPECT_EQ(60 % den, 0u) << n60 << "/" << den;
            num += uint64_t(n60) * (60 / den);
        }
        EXPECT_EQ(num, uint64_t(n - 1)) << "exact";
        EXPECT_EQ(apng.delays.size(), video.frames.size());
    } else {
        EXPECT_EQ(video.frames.size(), 4u);
        EXPECT_NEAR(video.duration, length, 1 / 60.0);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Formats, LongHold, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Formats, ScaledVideo, ::testing::Values(kGif, kFormats[0], kFormats[1], kFormats[2], kFormats[3]),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// The memory the process holds now, in bytes: its resident set; in the
// sanitizer build what its allocator has given out (it keeps freed blocks
// aside for a while, resident, to catch their use).
size_t residentbytes() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

// A recording of pictures that nothing compresses (every pixel a new random
// index) grows by its file's size at every picture: what it has written must
// not stay in memory, however long the run. The memory is taken once the
// encoder is under way and again at the end of the run, before the file is
// written out.
class RecordingMemory : public ::testing::TestWithParam<Format> {};

TEST_P(RecordingMemory, DoesNotGrowWithTheLengthOfTheRecording) {
    const Format& f = GetParam();
    std::string dir = scratchdir(std::string("recordingmemory.") + f.name);
    std::string path = dir + "/run" + f.extension, error;
    std::unique_ptr<host::Output> recorder = host::makerecorder({path, f.format, vpc::hertz(60), 1, false}, error);
    ASSERT_TRUE(recorder) << error;
    std::vector<uint8_t> pixels(vpc::kPageBytes);
    uint8_t dac[768];
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 23); };
    for (uint8_t& level : dac) level = next() % 64;
    size_t before = 0;
    const int pictures = f.format == host::RecordFormat::gif ? 160 : f.format == host::RecordFormat::mp4 ? 150 : 60;
    uint32_t n = 1;
    for (int k = 0; k < pictures; k++) {
        if (k == 20) before = residentbytes();
        for (uint8_t& p : pixels) p = next();
        for (int r = 0; r < 3; r++, n++) recorder->picture(n, vpc::Picture{pixels.data(), dac, r == 0});
    }
    size_t after = residentbytes();
    ASSERT_TRUE(recorder->finish(n, error)) << error;
    size_t bytes = size_t(fs::file_size(path));
    EXPECT_GT(bytes, size_t(40) << 20) << "a file that shows it";
    EXPECT_LT(after, before + bytes / 4) << "grew by " << (after - std::min(after, before)) / 1024 << " KB for a file of "
                                         << bytes / 1024 << " KB";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingMemory, ::testing::Values(kGif, kFormats[1], kFormats[2]),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// Pictures whose changed pixels use every index, or all but a low one, or
// all but the highest: the GIF's transparent index is looked for among them
// all, and every frame shows its picture.
TEST(GifIndices, FramesShowTheirPicturesWhateverIndicesTheyUse) {
    std::string dir = scratchdir("gifindices");
    std::string path = dir + "/run.gif", error;
    host::GifRecorder gif(path, vpc::hertz(50));
    std::vector<uint8_t> pixels(vpc::kPageBytes);
    uint8_t dac[768];
    for (int i = 0; i < 256; i++) dac[3 * i] = uint8_t(i / 4), dac[3 * i + 1] = uint8_t(63 - i / 4), dac[3 * i + 2] = uint8_t(i % 64);
    std::vector<Rgb> shown;
    uint32_t n = 1;
    for (int id = 0; id < 5; id++) {
        int missing = id == 1 ? 7 : id == 2 ? 255 : id == 3 ? 252 : -1;  // an index the picture lacks
        for (size_t p = 0; p < pixels.size(); p++) {
            int v = int((p + size_t(id) * 37) % 256);
            pixels[p] = uint8_t(v == missing ? (v + 1) % 256 : v);
        }
        shown.push_back(torgb(pixels.data(), dac));
        for (int r = 0; r < 3; r++, n++) gif.picture(n, vpc::Picture{pixels.data(), dac, r == 0});
    }
    ASSERT_TRUE(gif.finish(n, error)) << error;
    DecodedGif decoded = decodegif(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), shown.size());
    for (size_t k = 0; k < shown.size(); k++) EXPECT_TRUE(decoded.frames[k].canvas == shown[k]) << "frame " << k;
    fs::remove_all(dir);
}

// ---- the program ----------------------------------------------------------------

TEST(RecordFormat, AnUnknownExtensionIsRefusedBeforeTheRun) {
    std::string dir = scratchdir("unknownext");
    for (const char* name : {"show.mov", "show.gif.txt", "show.GIFF", "show.", ".mov", "out/.profile"}) {
        SCOPED_TRACE(name);
        Outcome r = shellwithoutdisplay(BOOTSHOW_BIN " --headless --screenshot=last.png --record=" + std::string(name) + " /k2", dir);
        EXPECT_EQ(r.status, common::kStatusUsage);
        std::string ext = std::string(name).substr(std::string(name).rfind('.'));
        EXPECT_EQ(r.err, "bootshow: --record: no format is named " + ext +
                             ": FILE.gif, .apng or .png, .mp4 (H.264), .webm (VP9), .mkv (FFV1)\n");
        EXPECT_EQ(listing(dir), std::vector<std::string>{}) << "nothing is drawn or written";
    }
    fs::remove_all(dir);
}

// Runs of one picture: the start screen, until the watchdog ends the wait for its key.
const char kOnePicture[] = " --headless /w";

TEST(RecordFormat, EachExtensionInEitherCaseGivesItsFormat) {
    std::string dir = scratchdir("extensions");
    struct Case {
        const char* name;
        const char* codec;  // the decoder FFmpeg picks; null: a GIF
    } cases[] = {{"a.GIF", nullptr}, {"b", nullptr}, {"c.Png", "apng"}, {"d.apng", "apng"},
                 {"e.MP4", "h264"},  {"f.webm", "libvpx-vp9"}, {"g.mkv", "ffv1"},
                 // The extension alone names the format: ".mp4" wrote a GIF.
                 {".mp4", "h264"}, {".GIF", nullptr}, {".mkv", "ffv1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = shellwithoutdisplay(BOOTSHOW_BIN " --record=" + std::string(c.name) + kOnePicture, dir);
        ASSERT_EQ(r.status, common::kStatusStopped) << r.err;
        if (!c.codec) {
            EXPECT_TRUE(decodegif(dir + "/" + c.name).ok);
            continue;
        }
        DecodedVideo v = decodevideo(dir + "/" + c.name);
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_TRUE(v.codec == c.codec || (std::string(c.codec) == "libvpx-vp9" && v.codec == "vp9")) << v.codec;
    }
    fs::remove_all(dir);
}

TEST(RecordFormat, LoopMakesTheGifAndTheAnimatedPngPlayForEver) {
    std::string dir = scratchdir("loop");
    for (const char* loop : {"", " --loop"}) {
        SCOPED_TRACE(*loop ? "--loop" : "once");
        Outcome r = shellwithoutdisplay(BOOTSHOW_BIN " --record=show.gif" + std::string(loop) + kOnePicture, dir);
        ASSERT_EQ(r.status, common::kStatusStopped) << r.err;
        r = shellwithoutdisplay(BOOTSHOW_BIN " --record=show.apng" + std::string(loop) + kOnePicture, dir);
        ASSERT_EQ(r.status, common::kStatusStopped) << r.err;
        DecodedGif gif = decodegif(dir + "/show.gif");
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.loops, *loop != 0);
        EXPECT_EQ(apngtiming(dir + "/show.apng").plays, *loop ? 0 : 1);
    }
    // A video has no loop of its own: the option is said to do nothing.
    Outcome r = shellwithoutdisplay(BOOTSHOW_BIN " --record=show.mkv --loop" + std::string(kOnePicture), dir);
    EXPECT_EQ(r.status, common::kStatusStopped);
    EXPECT_EQ(r.err, "bootshow: --loop is for a GIF or an animated PNG: the video plays once\n");
    fs::remove_all(dir);
}

// The videos hold the last picture as the GIF does (--record-hold), to the retrace.
TEST(RecordFormat, TheAnimatedPngAndTheVideoHoldTheLastPicture) {
    std::string dir = scratchdir("videohold");
    auto apng = [&](const std::string& args) {
        EXPECT_EQ(runprogram("--headless --record=" + dir + "/run.apng /k2 " + args), 2) << args;
        double s = 0;
        for (auto& d : apngtiming(dir + "/run.apng").delays) s += double(d.first) / d.second;
        return s;
    };
    EXPECT_NEAR(apng("") - apng("--record-hold=0"), 2.0, 1e-6);
    auto mkv = [&](const std::string& args) {
        EXPECT_EQ(runprogram("--headless --record=" + dir + "/run.mkv /k2 " + args), 2) << args;
        DecodedVideo v = decodevideo(dir + "/run.mkv");
        EXPECT_TRUE(v.ok) << v.error;
        return v.duration;
    };
    EXPECT_NEAR(mkv("--record-hold=1.5") - mkv("--record-hold=0"), 1.5, 0.002);
    fs::remove_all(dir);
}

// An option for outputs that the run does not make is said to do nothing.
TEST(RecordFormat, LoopAndRecordScaleWithoutARecordingSaySo) {
    std::string dir = scratchdir("nothingtoact");
    struct Case {
        const char* args;
        const char* err;
    } cases[] = {
        {" --frames=f --loop", "bootshow: --loop: there is no recording to loop\n"},
        {" --frames=f --record-scale=2", "bootshow: --record-scale: there is no recording or screenshot to scale\n"},
        {" --screenshot=s.png --record-scale=2", ""},
        {" --record=r.gif --loop --record-scale=2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = shellwithoutdisplay(BOOTSHOW_BIN + std::string(c.args) + kOnePicture, dir);
        EXPECT_EQ(r.status, common::kStatusStopped);
        EXPECT_EQ(r.err, c.err);
    }
    fs::remove_all(dir);
}

// The whole show at --record-scale=3: the GIF's frames and the screenshot
// are those of the run at scale 1 with every pixel tripled.
TEST(RecordScale, TheGifAndTheScreenshotOfTheShowAreThoseAtScale1Tripled) {
    std::string dir = scratchdir("recordscale");
    Outcome one = shellwithoutdisplay(BOOTSHOW_BIN " --headless --record=one.gif --screenshot=one.png /k2", dir);
    Outcome three = shellwithoutdisplay(BOOTSHOW_BIN " --headless --record=three.gif --screenshot=three.png --record-scale=3 /k2", dir);
    ASSERT_EQ(one.status, 2) << one.err;
    ASSERT_EQ(three.status, 2) << three.err;
    DecodedGif a = decodegif(dir + "/one.gif"), b = decodegif(dir + "/three.gif");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(b.width, 1920);
    EXPECT_EQ(b.height, 1440);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t k = 0; k < a.frames.size(); k++) {
        ASSERT_EQ(a.frames[k].delay, b.frames[k].delay) << "frame " << k;
        ASSERT_TRUE(scaled(a.frames[k].canvas, 3) == b.frames[k].canvas) << "frame " << k;
    }
    IndexedPng shot;
    ASSERT_TRUE(readindexedpng(dir + "/three.png", shot));
    EXPECT_EQ(shot.width, 1920);
    EXPECT_EQ(shot.height, 1440);
    Rgb rgb(shot.pixels.size());
    for (size_t p = 0; p < rgb.size(); p++) {
        const uint8_t* c = shot.palette[shot.pixels[p]];
        rgb[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    EXPECT_TRUE(rgb == scaled(readpngrgb(dir + "/one.png"), 3));
    fs::remove_all(dir);
}

bool anyffmpeg(const std::set<std::string>& names) {
    for (const std::string& n : names)
        for (const char* lib : {"libavcodec", "libavformat", "libavutil", "libx264", "libvpx", "bootshow-video"})
            if (n.rfind(lib, 0) == 0) return true;
    return false;
}

TEST(VideoModule, ARunThatRecordsNoVideoLoadsNothingOfFfmpeg) {
    std::string dir = scratchdir("videomodule");
    for (const char* args : {"--record=show.gif --screenshot=last.png", "--frames=frames", ""}) {
        SCOPED_TRACE(args);
        Outcome r = shellwithoutdisplay("LD_DEBUG=files " BOOTSHOW_BIN " --headless " + std::string(args) + " /k2", dir);
        EXPECT_EQ(r.status, 2);
        std::set<std::string> names = loaded(r.err);
        EXPECT_TRUE(names.count("libpng16.so.16")) << "the report lists what was loaded";
        EXPECT_FALSE(anyffmpeg(names));
    }
    Outcome r = shellwithoutdisplay("LD_DEBUG=files " BOOTSHOW_BIN " --headless --record=show.mp4 /k2", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(loaded(r.err).count("bootshow-video.so"));
    fs::remove_all(dir);
}

TEST(VideoModule, WithoutTheModuleAVideoRecordingIsRefusedBeforeTheRun) {
    std::string dir = scratchdir("videomissing");
    fs::copy_file(BOOTSHOW_BIN, dir + "/bootshow");
    std::string lib = (fs::path(dir) / BOOTSHOW_MODULE_RELDIR).lexically_normal();
    Outcome r = shellwithoutdisplay("./bootshow --headless --screenshot=last.png --record=show.webm /k2", dir);
    EXPECT_EQ(r.status, common::kStatusUsage);
    EXPECT_EQ(r.err, "bootshow: cannot record show.webm: bootshow-video.so is neither beside the program (" + dir +
                         ") nor in " + lib + "\n");
    EXPECT_EQ(listing(dir), std::vector<std::string>{"bootshow"});
    // A GIF needs no module.
    r = shellwithoutdisplay("./bootshow --headless --record=show.gif /k2", dir);
    EXPECT_EQ(r.status, 2) << r.err;
    fs::remove_all(dir);
}

TEST(VideoModule, ARefusedVideoRecordingLeavesAnEarlierRunsFramesAndMakesNoFolder) {
    std::string dir = scratchdir("nomoduleframes");
    fs::copy_file(BOOTSHOW_BIN, dir + "/bootshow");
    ASSERT_EQ(shellwithoutdisplay(BOOTSHOW_BIN " --headless --frames=frames /k2", dir).status, 2);
    std::vector<std::string> frames = listing(dir + "/frames");
    ASSERT_GT(frames.size(), 100u);
    for (const char* folder : {"frames", "new"}) {
        SCOPED_TRACE(folder);
        Outcome r = shellwithoutdisplay("./bootshow --headless --frames=" + std::string(folder) + " --record=show.webm /k2", dir);
        EXPECT_EQ(r.status, common::kStatusUsage);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"bootshow", "frames"})) << "no new folder, no recording";
        EXPECT_EQ(listing(dir + "/frames"), frames) << "the earlier run's frames are kept";
    }
    fs::remove_all(dir);
}

TEST(VideoOutputs, ASignalEndsTheRunWithTheVideoComplete) {
    for (const char* ext : {".mkv", ".mp4"}) {
        SCOPED_TRACE(ext);
        std::string dir = scratchdir("videosignal");
        std::string path = dir + "/run" + ext;
        // The start screen waits for a key that comes only after hours of virtual time.
        Program run({}, "--headless --keys=100000000:x --record=" + path + " /w", dir + "/stderr");
        run.runfor(0.5);  // the start screen, and virtual seconds of waiting on it
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(20), common::kStatusTerminated);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"run" + std::string(ext), "stderr"}));
        DecodedVideo video = decodevideo(path);
        ASSERT_TRUE(video.ok) << video.error;
        EXPECT_EQ(video.frames.size(), 2u) << "the mode set's black, then the start screen";
        EXPECT_GT(video.duration, 1.0) << "shown until the signal";
        fs::remove_all(dir);
    }
}

// An animated PNG at scale 8 whose start screen waits hours of virtual time
// for its key: the signal's ending re-encoded the picture once for every
// 18 minutes of the wait (about a second each), and took minutes. Now the
// encoder makes it once and the file repeats its packet.
TEST(VideoOutputs, ASignalEndsAnAnimatedPngsLongHoldAtOnce) {
    std::string dir = scratchdir("apngsignal");
    std::string path = dir + "/run.apng";
    Program run({}, "--headless --record-scale=8 --keys=1000000000:x --record=" + path + " /w", dir + "/stderr");
    run.runfor(3);  // the start screen, and virtual hours of waiting on it
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(60), common::kStatusTerminated) << "the ending took longer than a minute";
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"run.apng", "stderr"}));
    ApngTiming apng = apngtiming(path);
    EXPECT_TRUE(apng.numbered);
    // The hold in frames of the longest delay (a second's run makes hours of them), then the rest.
    size_t longest = std::count_if(apng.delays.begin(), apng.delays.end(),
                                   [](auto d) { return uint64_t(d.first) * 60 == uint64_t(d.second) * 65535; });
    EXPECT_GE(longest, 3u);
    EXPECT_GE(longest + 4, apng.delays.size()) << "the mode set's black, the start screen's, the rest";
    fs::remove_all(dir);
}

TEST(VideoOutputs, AVideoThatCannotBeWrittenWholeLeavesNothingAndStatus74) {
    std::string dir = scratchdir("videounwritable");
    // Files may grow to 40 blocks of 512 bytes: the screenshot fits, the show's video does not.
    Outcome r = shellwithoutdisplay("sh -c \"trap '' XFSZ; ulimit -f 40; exec " BOOTSHOW_BIN
                      " --headless --record=show.mp4 --screenshot=last.png /k2\"",
                      dir);
    EXPECT_EQ(r.status, common::kStatusIoError);
    EXPECT_EQ(r.err.rfind("bootshow: cannot write show.mp4: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(listing(dir), std::vector<std::string>{"last.png"}) << "no partial video, no temporary file";
    fs::remove_all(dir);
}

// Without a display and without outputs the run ends at the final wait:
// that is where the show ends, and the status says so once the GIF is written.
TEST(DefaultRecord, TheFinalWaitWithoutADisplayEndsWithStatus0) {
    std::string dir = scratchdir("defaultzero");
    Outcome r = shellwithoutdisplay(BOOTSHOW_BIN, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"bootshow.gif"});
    EXPECT_EQ(r.err, "bootshow: no display: the show is in " + fs::canonical(dir).string() + "/bootshow.gif\n");
    // With outputs of its own the same wait ends so too, the whole show played;
    // the start screen's wait stays the key script running dry.
    r = shellwithoutdisplay(BOOTSHOW_BIN " --record=show.gif", dir);
    EXPECT_EQ(r.status, 0);
    r = shellwithoutdisplay(BOOTSHOW_BIN " --record=show.gif /w", dir);
    EXPECT_EQ(r.status, common::kStatusStopped);
    fs::remove_all(dir);
}

}  // namespace
