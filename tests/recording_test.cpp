// The recordings of a run: the GIF's frames and timing against the pictures
// the display showed, the screenshot, and outputs that cannot be made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>

#include "common/status.h"
#include "host/gif.h"
#include "host/options.h"
#include "host/frames.h"
#include "host/screenshot.h"
#include "host/signals.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

struct Shown {
    uint32_t retrace;  // the picture appeared at the start of this retrace
    Rgb rgb;
};

// A GIF is faithful to the pictures a run showed (the first at shown[0],
// the last until the retrace after `last`) when every delay is at least
// 2 cs, every frame shows a picture that began within 1 cs of the frame's
// start, every picture shown for 2 cs or more has its frame, the last
// frame is the last picture, and the whole lasts as long as the run.
void expectfaithful(const DecodedGif& gif, const std::vector<Shown>& shown, uint32_t last, uint32_t hz) {
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_FALSE(gif.frames.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_FALSE(gif.loops) << "the show plays once";
    uint32_t n0 = shown.front().retrace;
    auto at = [&](uint32_t n) { return double(n - n0) * 100.0 / hz; };  // cs from the first picture
    for (const GifFrame& f : gif.frames) EXPECT_GE(f.delay, 2u) << "frame at " << f.start << " cs";
    EXPECT_NEAR(double(gif.total()), at(last + 1), 1.0);

    size_t from = 0;
    for (size_t k = 0; k < gif.frames.size(); k++) {
        const GifFrame& f = gif.frames[k];
        size_t j = from;
        while (j < shown.size() && !(at(shown[j].retrace) > f.start - 1.0 && at(shown[j].retrace) <= f.start + 1.0 &&
                                     shown[j].rgb == f.canvas))
            j++;
        ASSERT_LT(j, shown.size()) << "frame " << k << " at " << f.start
                                   << " cs shows no picture that began within 1 cs of it";
        from = j;
    }
    for (size_t i = 0; i < shown.size(); i++) {
        double start = at(shown[i].retrace), end = i + 1 < shown.size() ? at(shown[i + 1].retrace) : at(last + 1);
        if (end - start < 2.0) continue;
        bool found = false;
        for (const GifFrame& f : gif.frames)
            found |= f.start >= start - 1.0 && f.start <= start + 1.0 && f.canvas == shown[i].rgb;
        EXPECT_TRUE(found) << "the picture of retrace " << shown[i].retrace << ", shown " << end - start
                           << " cs, has no frame";
    }
    EXPECT_TRUE(gif.frames.back().canvas == shown.back().rgb) << "the last frame is not the last picture";
}

// A synthetic picture: a 24 x 24 block somewhere, and now and then new levels for colour 1.
void makepicture(uint32_t id, std::vector<uint8_t>& pixels, uint8_t* dac) {
    std::fill(pixels.begin(), pixels.end(), 0);
    std::memset(dac, 0, 768);
    for (int i = 1; i < 8; i++) dac[3 * i] = uint8_t(9 * i), dac[3 * i + 1] = uint8_t(63 - 9 * i), dac[3 * i + 2] = 40;
    if (id % 4 == 3) dac[3] = uint8_t(id % 64), dac[4] = uint8_t(id / 64 % 64);
    int x0 = int(id * 53 % 600), y0 = int(id * 31 % 440);
    for (int y = y0; y < y0 + 24; y++) std::memset(&pixels[size_t(y) * 640 + x0], int(1 + id % 6), 24);
    pixels[0] = 1;  // colour 1 is always on screen, so that its new levels show
}

struct Schedule {
    const char* name;
    uint32_t hz;
    std::vector<uint32_t> runs;  // retraces each picture stays
    bool returns = false;        // every third picture is the one before the last
};

// The last picture stays a while, as at the end of a run: a last frame is never shorter than 2 cs.
void PrintTo(const Schedule& s, std::ostream* os) { *os << s.name; }

std::vector<uint32_t> randomruns(uint32_t count, uint32_t most, uint32_t seed) {
    std::vector<uint32_t> runs;
    for (uint32_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        runs.push_back(1 + (seed >> 16) % most);
    }
    runs.push_back(most * 10);
    return runs;
}

std::vector<uint32_t> everyretrace(uint32_t count, uint32_t lastrun) {
    std::vector<uint32_t> runs(count, 1);
    runs.push_back(lastrun);
    return runs;
}

class GifTiming : public ::testing::TestWithParam<Schedule> {};

TEST_P(GifTiming, FramesAreThePicturesShownWithTheirTiming) {
    const Schedule& s = GetParam();
    std::string dir = scratchdir("giftiming");
    std::string path = dir + "/run.gif";
    host::GifRecorder gif(path, vpc::hertz(s.hz));
    std::vector<uint8_t> pixels(vpc::kPageBytes);
    uint8_t dac[768];
    std::vector<Shown> shown;
    std::vector<uint32_t> ids;
    uint32_t n = 1;
    for (size_t i = 0; i < s.runs.size(); i++) {
        uint32_t id = s.returns && i % 3 == 2 ? ids[i - 2] : uint32_t(i);
        ids.push_back(id);
        makepicture(id, pixels, dac);
        shown.push_back({n, torgb(pixels.data(), dac)});
        for (uint32_t r = 0; r < s.runs[i]; r++, n++) gif.picture(n, vpc::Picture{pixels.data(), dac});
    }
    uint32_t last = n - 1;
    std::string error;
    ASSERT_TRUE(gif.finish(last, error)) << error;
    DecodedGif decoded = decodegif(path);
    expectfaithful(decoded, shown, last, s.hz);
    if (s.hz <= 50 && !s.returns) {
        EXPECT_EQ(decoded.frames.size(), shown.size()) << "2 cs a picture: none merged";
    }
    // Later frames carry the rectangle that changed, and their own table where colour 1 changed.
    bool anylocal = false;
    for (size_t k = 1; k < decoded.frames.size(); k++) {
        EXPECT_LT(decoded.frames[k].width * decoded.frames[k].height, 640 * 480) << "frame " << k;
        anylocal |= decoded.frames[k].localmap;
    }
    EXPECT_FALSE(decoded.frames[0].localmap);
    EXPECT_TRUE(anylocal);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, GifTiming,
    ::testing::Values(Schedule{"every_retrace_at_60Hz", 60, everyretrace(120, 30)},
                      Schedule{"every_retrace_at_70Hz", 70, everyretrace(120, 30)},
                      Schedule{"one_cs_a_picture_at_100Hz", 100, everyretrace(120, 30)},
                      Schedule{"two_cs_a_picture_at_50Hz", 50, everyretrace(120, 30)},
                      Schedule{"runs_of_1_to_5_at_60Hz", 60, randomruns(150, 5, 7)},
                      Schedule{"runs_of_1_to_40_at_1000Hz", 1000, randomruns(150, 40, 11)},
                      Schedule{"returns_to_an_earlier_picture", 60, randomruns(150, 3, 5), true}),
    [](const ::testing::TestParamInfo<Schedule>& info) { return std::string(info.param.name); });

TEST(GifRecorder, NoPictureNoFile) {
    std::string dir = scratchdir("gifnone");
    host::GifRecorder gif(dir + "/none.gif", vpc::hertz(60));
    std::string error;
    EXPECT_TRUE(gif.finish(10, error)) << error;
    EXPECT_FALSE(fs::exists(dir + "/none.gif"));
    fs::remove_all(dir);
}

// The whole show, headless: the GIF against the PNG frames of the same run.
class ShowRecording : public Bench {};

TEST_F(ShowRecording, GifAndScreenshotEqualTheFramesOfTheSameRun) {
    std::string dir = scratchdir("showrec");
    host::FrameWriter frames(dir + "/frames", vpc::hertz(60));
    fs::create_directories(dir + "/frames");
    host::GifRecorder gif(dir + "/show.gif", vpc::hertz(60));
    host::Screenshot shot(dir + "/last.png");
    host_->addoutput(&frames);
    host_->addoutput(&gif);
    host_->addoutput(&shot);
    EXPECT_EQ(runmain({"/k2"}), 2);
    uint32_t retraces = vpc::machine.retraces;
    std::string error;
    for (host::Output* out : std::initializer_list<host::Output*>{&frames, &gif, &shot})
        ASSERT_TRUE(out->finish(retraces, error)) << error;

    std::vector<NumberedFrame> pngs = readframes(dir + "/frames");
    ASSERT_GT(pngs.size(), 100u) << "the show's pictures";
    std::vector<Shown> shown;
    for (NumberedFrame& f : pngs) shown.push_back({f.retrace, std::move(f.rgb)});
    EXPECT_EQ(shown.front().retrace, 1u);  // the mode is set before the first retrace
    DecodedGif decoded = decodegif(dir + "/show.gif");
    // /K2 ends in mode 0x101: the last picture stays until the end, retraces / 60 s after the first.
    expectfaithful(decoded, shown, retraces, 60);
    EXPECT_NEAR(double(decoded.total()), retraces * 100.0 / 60, 1.0);
    EXPECT_TRUE(readpngrgb(dir + "/last.png") == shown.back().rgb);
    fs::remove_all(dir);
}

// ---- the program ----------------------------------------------------------------

TEST(Outputs, RecordAndScreenshotOfAHeadlessRun) {
    std::string dir = scratchdir("outputs");
    ASSERT_EQ(runprogram("--headless --record=" + dir + "/show.gif --screenshot=" + dir + "/last.png /k2"), 2);
    EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"last.png", "show.gif"}));
    DecodedGif gif = decodegif(dir + "/show.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    Rgb last = readpngrgb(dir + "/last.png");
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(gif.frames.back().canvas == last);
    fs::remove_all(dir);
}

TEST(Outputs, WithoutADisplayTheShowGoesIntoBootshowGifInTheCurrentFolder) {
    std::string dir = scratchdir("default");
    Outcome r = shellwithoutdisplay(BOOTSHOW_BIN " /k2", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(treelisting(dir), std::vector<std::string>{"bootshow.gif"});
    EXPECT_TRUE(decodegif(dir + "/bootshow.gif").ok);
    std::string where = fs::canonical(dir).string() + "/bootshow.gif";
    EXPECT_EQ(r.err, "bootshow: no display: the show is in " + where + "\n");
    fs::remove_all(dir);
}

// The retrace of the banner's last picture: the final wait begins there.
uint32_t bannerretrace() {
    static uint32_t retrace = [] {
        std::string dir = scratchdir("bannerretrace");
        EXPECT_EQ(runprogram("--headless --frames=" + dir + " /k2"), 2);
        std::vector<NumberedFrame> frames = readframes(dir);
        fs::remove_all(dir);
        return frames.empty() ? 0 : frames.back().retrace;
    }();
    return retrace;
}

// A headless run that has played the whole show, its keys all typed and the
// program waiting for the final key, ends well; one stuck at any other wait does not.
TEST(Outputs, ARunThatReachedTheFinalWaitEndsWithStatus0) {
    const std::string after = std::to_string(bannerretrace() + 30);
    std::string dir = scratchdir("finalwait");
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"", common::kStatusDone},
        {"/b", common::kStatusDone},
        {"/p", common::kStatusDone},                                    // the final wait comes before the prompt
        {"/w", common::kStatusStopped},                                 // the start screen
        {"/w --keys=40:\\x20", common::kStatusDone},                    // the start screen passed
        {"/p --keys=" + after + ":\\x20", common::kStatusStopped},      // the author prompt
        {"--keys=100000000:x", common::kStatusDone},                    // a key still to come is typed first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        EXPECT_EQ(runprogram("--headless --record=" + dir + "/run.gif " + c.args, &err), c.status);
        EXPECT_EQ(err, "");
        EXPECT_TRUE(decodegif(dir + "/run.gif").ok);
    }
    fs::remove_all(dir);
}

// The last picture of a recording lasts 2 s beyond the run while the show's
// picture is on the screen at the end, and as --record-hold says.
TEST(Outputs, TheRecordingHoldsItsLastPicture) {
    std::string dir = scratchdir("recordhold");
    auto total = [&](const std::string& args, int status) {
        EXPECT_EQ(runprogram("--headless --record=" + dir + "/run.gif " + args), status) << args;
        DecodedGif gif = decodegif(dir + "/run.gif");
        EXPECT_TRUE(gif.ok) << args << ": " << gif.error;
        return int(gif.total());
    };
    int k2 = total("/k2 --record-hold=0", 2);
    EXPECT_EQ(total("/k2", 2), k2 + 200);
    EXPECT_EQ(total("/k2 --record-hold=0.5", 2), k2 + 50);
    EXPECT_EQ(total("/k2 --record-hold=60", 2), k2 + 6000);
    // The text mode restored: no picture to hold.
    int k1 = total("/k1 --record-hold=0", 0);
    EXPECT_EQ(total("/k1", 0), k1);
    EXPECT_EQ(total("/k1 --record-hold=1", 0), k1 + 100);
    // The final wait: held after the watchdog's second.
    EXPECT_EQ(total("", 0), total("--record-hold=0", 0) + 200);

    for (const char* bad : {"-1", "61", "0.0001", "x", "1.", "2s"}) {
        std::string err;
        EXPECT_EQ(runprogram(std::string("--headless --record-hold=") + bad + " /k2", &err), common::kStatusUsage) << bad;
        EXPECT_EQ(err, std::string("bootshow: --record-hold: '") + bad +
                           "' is not a time from 0 to 60 seconds with at most three decimals (such as 2 or 0.5)\n");
    }
    fs::remove_all(dir);
}

TEST(Outputs, ADisplayThatCannotBeReachedPlaysHeadlessAndSaysWhy) {
    std::string dir = scratchdir("unreachable");
    Outcome r = shell("cd " + dir + " && env -u WAYLAND_DISPLAY DISPLAY=:9999 " BOOTSHOW_BIN " /k2");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(treelisting(dir), std::vector<std::string>{"bootshow.gif"});
    const std::string& err = r.err;
    EXPECT_EQ(err.rfind("bootshow: no window (", 0), 0u) << err;
    EXPECT_NE(err.find("): playing headless\nbootshow: no display: the show is in "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    fs::remove_all(dir);
}

TEST(Outputs, SignalsEndAHeadlessRunWithCompleteOutputs) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = scratchdir("headlesssignal");
        // The start screen waits for a key that comes only after hours of virtual time.
        Program run({}, "--headless --keys=100000000:x --record=" + dir + "/run.gif --screenshot=" + dir + "/last.png /w",
                    dir + "/stderr");
        run.runfor(0.5);  // the start screen, and virtual seconds of waiting on it
        run.signal(sig);
        EXPECT_EQ(run.wait(20), sig == SIGINT ? common::kStatusInterrupted : common::kStatusTerminated);
        EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"last.png", "run.gif", "stderr"}));
        DecodedGif gif = decodegif(dir + "/run.gif");
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_TRUE(gif.frames.back().canvas == readpngrgb(dir + "/last.png"));
        fs::remove_all(dir);
    }
}

// A signal during the run's ending did nothing: the program went on
// finishing its outputs for as long as that took. The ending here waits for
// a reader of the screenshot's FIFO that never comes; the second signal
// ends the program at once, by that signal: the GIF (finished first) whole,
// the screenshot unwritten, the frames without a manifest, no temporary file.
TEST(Outputs, ASecondSignalDuringTheEndingEndsTheProgramAtOnce) {
    for (int second : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(second));
        std::string dir = scratchdir("secondsignal");
        fs::create_directories(dir);
        ASSERT_EQ(mkfifo((dir + "/last.png").c_str(), 0600), 0);
        Program run({}, "--headless --keys=100000000:x --record=" + dir + "/run.gif --screenshot=" + dir +
                            "/last.png --frames=" + dir + "/frames /w",
                    dir + "/stderr");
        run.runfor(0.5);
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(1), -1) << "the ending waits for the FIFO's reader";
        run.signal(second);
        EXPECT_EQ(run.wait(5), common::kStatusSignal + second);
        EXPECT_EQ(readfile(dir + "/stderr"), "");
        EXPECT_TRUE(decodegif(dir + "/run.gif").ok);
        std::vector<std::string> left = treelisting(dir);
        EXPECT_TRUE(std::find(left.begin(), left.end(), "frames/" + std::string(host::kFramesManifest)) == left.end());
        for (const std::string& name : left) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        fs::remove_all(dir);
    }
}

TEST(Outputs, AnOutputThatCannotBeCreatedEndsTheRunBeforeAnythingIsWritten) {
    std::string dir = scratchdir("uncreatable");
    fs::create_directories(dir + "/adir");
    struct Case {
        const char* name;
        std::string bad;
    } cases[] = {
        {"GIF in a missing folder", "--record=/proc/no/such/show.gif"},
        {"GIF over a folder", "--record=" + dir + "/adir"},
        {"screenshot in a missing folder", "--screenshot=/proc/no/such/last.png"},
        {"screenshot in a read-only file system", "--screenshot=/proc/last.png"},
        {"frames in a missing folder", "--frames=/proc/no/such/frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string good = " --record=" + dir + "/ok.gif --screenshot=" + dir + "/ok.png --frames=" + dir + "/frames";
        std::string err;
        // The bad one last: each output is checked whatever its place.
        EXPECT_EQ(runprogram("--headless" + good + " " + c.bad, &err), common::kStatusCantCreate);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("bootshow: cannot create ", 0), 0u) << err;
        EXPECT_EQ(treelisting(dir), std::vector<std::string>{"adir"}) << "nothing is written";
    }
    fs::remove_all(dir);
}

// A recording grows in a temporary file of its own, in TMPDIR for standard
// output or a device that does not take it as it is made (a link to
// /dev/null named as an MP4): one that cannot be made there is told before
// the run. A GIF into a pipe needs none.
TEST(Outputs, ARecordingWhoseTemporaryFileCannotBeMadeIsRefusedBeforeTheRun) {
    std::string dir = scratchdir("notemporary");
    fs::create_symlink("/dev/null", dir + "/null.mp4");
    struct Case {
        const char* name;
        std::string args, named;
    } cases[] = {
        {"GIF to standard output", "--record=- >" + dir + "/out.gif", "standard output"},
#ifdef BOOTSHOW_VIDEO
        {"H.264 to a device", "--record=" + dir + "/null.mp4", dir + "/null.mp4"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = shell("TMPDIR=/proc/no/such exec " BOOTSHOW_BIN " --headless /k2 " + c.args);
        EXPECT_EQ(r.status, common::kStatusCantCreate);
        EXPECT_EQ(r.err, "bootshow: cannot create " + c.named +
                             ": cannot make its temporary file in /proc/no/such: No such file or directory\n");
    }
    EXPECT_EQ(fs::file_size(dir + "/out.gif"), 0u) << "nothing was drawn";
    Outcome r = shell("TMPDIR=/proc/no/such " BOOTSHOW_BIN " --headless /k2 --record=- | cat >" + dir + "/piped.gif");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(decodegif(dir + "/piped.gif").ok);
    fs::remove_all(dir);
}

TEST(Outputs, AnOutputThatCannotBeWrittenWholeLeavesNothingAndStatus74) {
    std::string dir = scratchdir("unwritable");
    // Files may grow to 40 blocks of 512 bytes: the screenshot fits, the show's GIF does not.
    Outcome r = shell("trap '' XFSZ; ulimit -f 40; exec " BOOTSHOW_BIN " --headless --record=" + dir +
                      "/show.gif --screenshot=" + dir + "/last.png /k2");
    EXPECT_EQ(r.status, common::kStatusIoError);
    const std::string& err = r.err;
    EXPECT_EQ(err.rfind("bootshow: cannot write " + dir + "/show.gif: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(treelisting(dir), std::vector<std::string>{"last.png"}) << "no partial GIF, no temporary file";
    fs::remove_all(dir);
}

}  // namespace
