// The frames folder as a finished set: an earlier run's frames cleared away
// at the start, the manifest (frames.ffconcat) written last with the true
// durations, and no manifest after a run that failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/status.h"
#include "host/gif.h"
#include "host/options.h"
#include "host/frames.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (!e.is_directory()) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

bool isframe(const std::string& name) {
    return name.size() == 10 && name.substr(6) == ".png" && name.find_first_not_of("0123456789") == 6;
}

struct Manifest {
    bool ok = false;
    std::vector<std::string> files;
    std::vector<double> durations;  // s
    double total() const {
        double t = 0;
        for (double d : durations) t += d;
        return t;
    }
};

// A frames.ffconcat as FFmpeg's concat demuxer reads it: the header, then a
// "file" line with a "duration" line for every frame.
Manifest readmanifest(const std::string& path) {
    Manifest m;
    std::ifstream f(path);
    std::string line;
    if (!std::getline(f, line) || line != "ffconcat version 1.0") return m;
    while (std::getline(f, line)) {
        if (line.rfind("file ", 0) == 0) {
            m.files.push_back(line.substr(5));
        } else if (line.rfind("duration ", 0) == 0) {
            if (m.durations.size() + 1 != m.files.size()) return m;
            m.durations.push_back(std::stod(line.substr(9)));
        } else {
            return m;
        }
    }
    m.ok = !m.files.empty() && m.durations.size() == m.files.size();
    return m;
}

// The manifest lists exactly the folder's frames, in order, each with at least one period.
void expectlistsframes(const Manifest& m, const std::string& dir, double period) {
    ASSERT_TRUE(m.ok);
    std::vector<std::string> frames;
    for (const std::string& n : names(dir))
        if (isframe(n)) frames.push_back(n);
    EXPECT_EQ(m.files, frames);
    for (double d : m.durations) EXPECT_GE(d, period - 1e-6);
}

TEST(FramesFolder, AnEarlierRunsFramesGoAndTheManifestIsWrittenLast) {
    std::string dir = scratchdir("framesagain");
    // A longer earlier run: frames beyond this run's, a temporary file of a
    // killed run and an old manifest, beside files that are not ours.
    for (const char* old : {"000001.png", "000002.png", "000700.png", "1234567.png", "000123.png.tmp4242",
                            "frames.ffconcat"})
        std::ofstream(dir + "/" + old) << "old";
    for (const char* mine : {"notes.txt", "12345.png", "000001.png.bak", "frame-000001.png"})
        std::ofstream(dir + "/" + mine) << "mine";

    std::string err;
    ASSERT_EQ(runprogram("--headless --frames=" + dir + " --record=" + dir + "/run.gif --record-hold=0 /k2", &err), 2) << err;
    for (const char* mine : {"notes.txt", "12345.png", "000001.png.bak", "frame-000001.png"}) {
        std::ifstream f(dir + "/" + mine);
        std::string text;
        f >> text;
        EXPECT_EQ(text, "mine") << mine;
    }
    std::vector<NumberedFrame> frames = readframes(dir);
    for (const NumberedFrame& f : frames)
        EXPECT_FALSE(f.rgb.empty()) << "frame " << f.retrace << " is not this run's";
    for (const std::string& n : names(dir)) {
        EXPECT_NE(n, "000700.png");
        EXPECT_NE(n, "1234567.png");
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    }
    Manifest m = readmanifest(dir + "/frames.ffconcat");
    expectlistsframes(m, dir, 1.0 / 60);
    // The same run's GIF lasts as long, within its centisecond.
    DecodedGif gif = decodegif(dir + "/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_NEAR(m.total(), gif.total() / 100.0, 0.006);
    // The manifest is the newest file: written after every frame.
    auto newest = fs::last_write_time(dir + "/frames.ffconcat");
    for (const std::string& n : m.files) EXPECT_LE(fs::last_write_time(dir + "/" + n), newest) << n;
    fs::remove_all(dir);
}

// The durations add up to the run's length within 1 ms, at 60 Hz and at
// 59.94 Hz: the run lasts from the first frame to the retrace after the last
// picture.
class FramesManifest : public Bench {};

TEST_F(FramesManifest, DurationsAddUpToTheRunWithinAMillisecond) {
    for (uint32_t mhz : {60000u, 59940u}) {
        SCOPED_TRACE(mhz);
        boot({}, "", vpc::Refresh{mhz});
        std::string dir = scratchdir("manifest");
        host::FrameWriter frames(dir, vpc::Refresh{mhz});
        host_->addoutput(&frames);
        ASSERT_EQ(runmain({"/k2"}), 2);
        uint32_t retraces = vpc::machine.retraces;
        std::string error;
        ASSERT_TRUE(frames.finish(retraces, error)) << error;
        Manifest m = readmanifest(dir + "/frames.ffconcat");
        expectlistsframes(m, dir, 1000.0 / mhz);
        ASSERT_EQ(m.files.front(), "000001.png");
        // /K2 ends in mode 0x101: the last picture lasts until the retrace after the last one.
        double length = double(vpc::retracetime(retraces + 1, vpc::Refresh{mhz}) -
                               vpc::retracetime(1, vpc::Refresh{mhz})) / 1e9;
        EXPECT_NEAR(m.total(), length, 0.001);
        // Each frame's duration is its own: the retraces to the next frame.
        for (size_t i = 0; i + 1 < m.files.size(); i++) {
            double periods = std::stod(m.files[i + 1]) - std::stod(m.files[i]);
            EXPECT_NEAR(m.durations[i], periods * 1000.0 / mhz, 1e-6) << m.files[i];
        }
        fs::remove_all(dir);
    }
}

TEST(FramesFolder, FfmpegPlaysTheManifestAtTrueSpeed) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "no ffmpeg";
    std::string dir = scratchdir("ffconcat");
    ASSERT_EQ(runprogram("--headless --frames=" + dir + "/frames /k2"), 2);
    Manifest m = readmanifest(dir + "/frames/frames.ffconcat");
    ASSERT_TRUE(m.ok);
    std::string cmd = "ffmpeg -v error -f concat -safe 0 -i " + dir + "/frames/frames.ffconcat -vsync cfr -r 60 -c:v ffv1 " +
                      dir + "/show.mkv && ffprobe -v error -count_frames -select_streams v -show_entries "
                      "stream=nb_read_frames -of csv=p=0 " + dir + "/show.mkv >" + dir + "/count";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(dir + "/count");
    int count = 0;
    f >> count;
    EXPECT_EQ(count, int(m.total() * 60 + 0.5)) << "one video frame for every retrace of the run";
    fs::remove_all(dir);
}

// The README's recipe for a video of the frames, run as it stands: a 4:2:0
// H.264 file, which every player takes.
TEST(FramesFolder, TheReadmesVideoRecipeMakesA420File) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "no ffmpeg";
    std::ifstream readme(BOOTSHOW_SOURCE_DIR "/README.md");
    std::string line, recipe;
    while (std::getline(readme, line))
        if (line.rfind("ffmpeg -f concat ", 0) == 0) recipe = line;
    ASSERT_NE(recipe, "") << "the README gives no ffmpeg line";
    std::string dir = scratchdir("recipe");
    ASSERT_EQ(runprogram("--headless --frames=" + dir + "/frames /k2"), 2);
    recipe.replace(recipe.find("DIR/"), 4, dir + "/frames/");
    ASSERT_EQ(recipe.substr(recipe.size() - 8), " out.mp4");
    recipe.replace(0, 6, "ffmpeg -nostdin -v error");
    std::string cmd = "cd " + dir + " && " + recipe + " && ffprobe -v error -select_streams v -show_entries "
                      "stream=codec_name,pix_fmt -of csv=p=0 out.mp4 >probe";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream probe(dir + "/probe");
    std::getline(probe, line);
    EXPECT_EQ(line, "h264,yuv420p");
    fs::remove_all(dir);
}

TEST(FramesFolder, ARunThatFailsLeavesNoManifest) {
    std::string dir = scratchdir("framesfail");
    std::string err;
    // The GIF cannot be written whole (files may grow to 40 blocks); the frames can.
    int status = std::system(("trap '' XFSZ; ulimit -f 40; exec " BOOTSHOW_BIN " --headless --frames=" + dir +
                              "/frames --record=" + dir + "/run.gif /k2 2>" + dir + "/err")
                                 .c_str());
    EXPECT_EQ(WEXITSTATUS(status), common::kStatusIoError);
    EXPECT_FALSE(readframes(dir + "/frames").empty());
    EXPECT_FALSE(fs::exists(dir + "/frames/frames.ffconcat"));
    // A frame that cannot be written (a folder has its name, which the start
    // leaves alone: it is not ours): no manifest either.
    fs::create_directories(dir + "/frames2/000001.png");
    EXPECT_EQ(runprogram("--headless --frames=" + dir + "/frames2 /k2", &err), common::kStatusIoError);
    EXPECT_EQ(err, "bootshow: cannot write " + dir + "/frames2/000001.png: Is a directory\n");
    EXPECT_FALSE(fs::exists(dir + "/frames2/frames.ffconcat"));
    fs::remove_all(dir);
}

}  // namespace
