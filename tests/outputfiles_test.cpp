// Where the outputs go: devices, FIFOs, symbolic links and standard output
// take them as they are, and outputs that would overwrite each other are
// refused before anything is drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/status.h"
#include "host/options.h"
#include "host/signals.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

// The GIF and the screenshot of one /K2 run agree: the last frame is the screenshot.
void expectrun(const std::string& gif, const std::string& png) {
    DecodedGif decoded = decodegif(gif);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    Rgb last = readpngrgb(png);
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(decoded.frames.back().canvas == last);
}

bool root() { return geteuid() == 0; }

TEST(OutputFiles, ADeviceIsWrittenDirectlyAndStaysADevice) {
    if (!root()) GTEST_SKIP() << "making device nodes needs root; the FIFO test covers this road";
    std::string dir = scratchdir("devices");
    // Our own nodes of the kernel's null and full devices: /dev itself is never touched.
    ASSERT_EQ(mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    std::string err;
    EXPECT_EQ(runprogram("--headless --record=" + dir + "/null --screenshot=" + dir + "/shot.png /k2", &err), 2) << err;
    EXPECT_EQ(err, "");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced by a file";

    EXPECT_EQ(runprogram("--headless --screenshot=" + dir + "/full /k2", &err), common::kStatusIoError);
    EXPECT_EQ(err, "bootshow: cannot write " + dir + "/full: No space left on device\n");
    ASSERT_EQ(lstat((dir + "/full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"full", "null", "shot.png"})) << "no temporary file";
    fs::remove_all(dir);
}

TEST(OutputFiles, AFifoTakesTheRecordingAsItIsWritten) {
    std::string dir = scratchdir("fifo");
    ASSERT_EQ(mkfifo((dir + "/gif").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((dir + "/png").c_str(), 0666), 0);
    std::string gif, png;
    // The readers read to the end, as a pipeline's next tool would. The test
    // holds each FIFO open too, so that a reader ends even when the program
    // never opens its FIFO (a run that replaced it by a file).
    int keepgif = open((dir + "/gif").c_str(), O_RDWR), keeppng = open((dir + "/png").c_str(), O_RDWR);
    std::thread gifreader([&] { gif = readfile(dir + "/gif"); });
    std::thread pngreader([&] { png = readfile(dir + "/png"); });
    std::string err;
    int status = runprogram("--headless --record=" + dir + "/gif --screenshot=" + dir + "/png /k2", &err);
    close(keepgif);
    close(keeppng);
    gifreader.join();
    pngreader.join();
    EXPECT_EQ(status, 2) << err;
    std::ofstream(dir + "/run.gif", std::ios::binary) << gif;
    std::ofstream(dir + "/last.png", std::ios::binary) << png;
    expectrun(dir + "/run.gif", dir + "/last.png");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/gif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"gif", "last.png", "png", "run.gif"}));
    fs::remove_all(dir);
}

TEST(OutputFiles, ASymbolicLinkIsWrittenThroughToItsTarget) {
    std::string dir = scratchdir("links");
    fs::create_directories(dir + "/elsewhere");
    std::ofstream(dir + "/elsewhere/old.gif") << "an older recording";
    fs::permissions(dir + "/elsewhere/old.gif", fs::perms(0600));
    fs::create_symlink("elsewhere/old.gif", dir + "/show.gif");     // an existing target, relative
    fs::create_symlink(dir + "/elsewhere/new.png", dir + "/last.png");  // a target still to be made
    fs::create_symlink("last.png", dir + "/again.png");               // a link to that link
    std::string err;
    ASSERT_EQ(runprogram("--headless --record=" + dir + "/show.gif --screenshot=" + dir + "/again.png /k2", &err), 2)
        << err;
    EXPECT_TRUE(fs::is_symlink(dir + "/show.gif"));
    EXPECT_TRUE(fs::is_symlink(dir + "/last.png"));
    EXPECT_TRUE(fs::is_symlink(dir + "/again.png"));
    expectrun(dir + "/elsewhere/old.gif", dir + "/elsewhere/new.png");
    EXPECT_EQ(fs::status(dir + "/elsewhere/old.gif").permissions() & fs::perms::all, fs::perms(0600))
        << "a file written anew keeps its permissions";
    EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"again.png", "elsewhere", "elsewhere/new.png",
                                                    "elsewhere/old.gif", "last.png", "show.gif"}));
    fs::remove_all(dir);
}

TEST(OutputFiles, DashIsStandardOutputForTheNextToolInAPipe) {
    std::string dir = scratchdir("stdout");
    Outcome r = shell("{ " BOOTSHOW_BIN " --headless --record=- --screenshot=" + dir + "/last.png /k2; echo $? >" + dir +
                      "/status; } | cat >" + dir + "/piped.gif");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(dir + "/status"), "2\n");
    fs::remove(dir + "/status");
    expectrun(dir + "/piped.gif", dir + "/last.png");
    r = shell(BOOTSHOW_BIN " --headless --screenshot=- /k2 >" + dir + "/shot.png");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(readpngrgb(dir + "/shot.png") == readpngrgb(dir + "/last.png"));
    // A reader that goes away early: the recording is not whole, and the run says so.
    r = shell("{ " BOOTSHOW_BIN " --headless --record=- /k2; echo $? >" + dir + "/status; } | head -c 100 >" + dir +
              "/head");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(dir + "/status"), "74\n");
    EXPECT_EQ(r.err, "bootshow: cannot write standard output: Broken pipe\n");
    fs::remove(dir + "/status");
    fs::remove(dir + "/head");
    EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"last.png", "piped.gif", "shot.png"}));
    fs::remove_all(dir);
}

TEST(OutputFiles, AClosedStandardOutputCannotBeCreated) {
    Outcome r = shell(BOOTSHOW_BIN " --headless --record=- /k2 >&-");
    EXPECT_EQ(r.status, common::kStatusCantCreate);
    EXPECT_EQ(r.err, "bootshow: cannot create standard output: Bad file descriptor\n");
}

// A recording is no text for a terminal: standard output on one is refused.
TEST(OutputFiles, StandardOutputOnATerminalIsRefused) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to give the program a terminal";
    std::string dir = scratchdir("terminal");
    std::ofstream(dir + "/in");
    // script(1) runs the program on a terminal of its own and ends with its status.
    EXPECT_EQ(shell("script -qec '" BOOTSHOW_BIN " --headless --record=- /k2' " + dir + "/typescript <" + dir + "/in >" +
                    dir + "/out")
                  .status,
              common::kStatusCantCreate);
    EXPECT_NE(readfile(dir + "/typescript").find("bootshow: cannot create standard output: it is a terminal"),
              std::string::npos);
    EXPECT_EQ(readfile(dir + "/typescript").find("GIF89a"), std::string::npos) << "nothing went to the terminal";
    fs::remove_all(dir);
}

// Every pair of outputs that would overwrite each other: refused with status
// 64 and one line that names both options, before anything is made.
TEST(OutputFiles, CollidingOutputsAreRefusedBeforeAnythingIsDrawn) {
    std::string dir = scratchdir("collide");
    fs::create_directories(dir + "/fx");
    fs::create_symlink("x.png", dir + "/link.png");
    std::ofstream(dir + "/x.png") << "kept";
    fs::create_hard_link(dir + "/x.png", dir + "/hard.png");
    struct Case {
        const char* name;
        std::string args;
        std::string options;  // the two options the message names, in its order
    } cases[] = {
        {"one name", "--record=" + dir + "/new --screenshot=" + dir + "/new", "--record and --screenshot"},
        {"the same file through a link", "--record=" + dir + "/link.png --screenshot=" + dir + "/x.png",
         "--record and --screenshot"},
        {"the same file through a hard link", "--screenshot=" + dir + "/hard.png --record=" + dir + "/x.png",
         "--record and --screenshot"},
        {"another spelling", "--record=" + dir + "/fx/../new --screenshot=" + dir + "//new", "--record and --screenshot"},
        {"standard output twice", "--record=- --screenshot=-", "--record and --screenshot"},
        {"standard output redirected to the other", "--record=- --screenshot=" + dir + "/x.png >" + dir + "/x.png",
         "--record and --screenshot"},
        {"the recording is the frames folder", "--record=" + dir + "/new --frames=" + dir + "/new",
         "--record and --frames"},
        {"the screenshot is the frames folder", "--screenshot=" + dir + "/fx --frames=" + dir + "/fx",
         "--screenshot and --frames"},
        {"the screenshot is a frame", "--frames=" + dir + "/fx --screenshot=" + dir + "/fx/000001.png",
         "--screenshot=" + dir + "/fx/000001.png is a file of the --frames folder"},
        {"the recording is a frame of a folder still to be made",
         "--frames=" + dir + "/fy --record=" + dir + "/fy/000123.png",
         "--record=" + dir + "/fy/000123.png is a file of the --frames folder"},
        {"frames to standard output", "--frames=-", "--frames=-"},
        {"a name with a newline, shown as \\x0a", "--record='" + dir + "/a\nb' --screenshot='" + dir + "/a\nb'",
         "--record and --screenshot name the same file: " + dir + "/a\\x0ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = shell(BOOTSHOW_BIN " --headless " + c.args + " /k2");
        EXPECT_EQ(r.status, common::kStatusUsage);
        EXPECT_EQ(lines(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("bootshow: " + c.options, 0), 0u) << r.err;
        EXPECT_EQ(treelisting(dir), (std::vector<std::string>{"fx", "hard.png", "link.png", "x.png"})) << "nothing is made";
        EXPECT_EQ(readfile(dir + "/x.png"), c.name == std::string("standard output redirected to the other") ? "" : "kept");
        std::ofstream(dir + "/x.png") << "kept";
    }
    fs::remove_all(dir);
}

TEST(OutputFiles, AFileInAFramesFolderStillToBeMadeIsAccepted) {
    std::string dir = scratchdir("framesfolder");
    std::string err;
    EXPECT_EQ(runprogram("--headless --frames=" + dir + "/fx --screenshot=" + dir + "/fx/last.png /k2", &err), 2)
        << err;
    std::vector<NumberedFrame> frames = readframes(dir + "/fx");
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(readpngrgb(dir + "/fx/last.png") == frames.back().rgb);
    // When that file cannot be made, the folder made for it goes again.
    std::string toolong = dir + "/fz/" + std::string(300, 'n') + ".png";
    EXPECT_EQ(runprogram("--headless --frames=" + dir + "/fz --screenshot=" + toolong + " /k2", &err),
              common::kStatusCantCreate);
    EXPECT_EQ(err, "bootshow: cannot create " + toolong + ": File name too long\n");
    EXPECT_FALSE(fs::exists(dir + "/fz"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Every signal that ends a run, sent while the show is drawing and its frames
// are being written: the run ends with 128 + the signal, every output is
// complete for what was shown, and no temporary file is left.
TEST(OutputFiles, SignalsMidRunLeaveCompleteOutputsAndNoTemporaryFile) {
    const struct {
        int sig;
        int status;
    } cases[] = {{SIGHUP, common::kStatusHangUp},
                 {SIGINT, common::kStatusInterrupted},
                 {SIGPIPE, common::kStatusBrokenPipe},
                 {SIGTERM, common::kStatusTerminated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        std::string dir = scratchdir("signalled");
        // The final key comes only after hours of virtual time: the run ends by the signal.
        Program run({}, "--headless --keys=100000000:x --frames=" + dir + "/frames --record=" + dir +
                            "/run.gif --screenshot=" + dir + "/last.png",
                    dir + "/stderr");
        // The signal comes as soon as the first frame is there, while the emblem is drawn.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a start on a loaded machine
        while (run.running() && !fs::exists(dir + "/frames/000001.png") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.signal(c.sig);
        EXPECT_EQ(run.wait(30), c.status);
        EXPECT_EQ(readfile(dir + "/stderr"), "");
        for (const std::string& name : treelisting(dir))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " is left";
        std::vector<NumberedFrame> frames = readframes(dir + "/frames");
        ASSERT_FALSE(frames.empty());
        for (const NumberedFrame& f : frames) EXPECT_FALSE(f.rgb.empty()) << "frame " << f.retrace << " is not whole";
        expectrun(dir + "/run.gif", dir + "/last.png");
        EXPECT_TRUE(readpngrgb(dir + "/last.png") == frames.back().rgb);
        fs::remove_all(dir);
    }
}

// libpng's own message ("libpng error: Write Error") is not printed: the
// failure is the program's one line, with the path and the system's reason.
TEST(OutputFiles, APngThatCannotBeWrittenIsOneLineWithItsPath) {
    std::string dir = scratchdir("pngerror");
    // Files may grow to one block of 512 bytes: no screenshot fits.
    Outcome r = shell("trap '' XFSZ; ulimit -f 1; exec " BOOTSHOW_BIN " --headless --screenshot=" + dir + "/last.png /k2");
    EXPECT_EQ(r.status, common::kStatusIoError);
    EXPECT_EQ(r.err, "bootshow: cannot write " + dir + "/last.png: File too large\n");
    EXPECT_TRUE(treelisting(dir).empty());
    fs::remove_all(dir);
}

// Help, version and every message: a standard output or error that is full
// or closed never turns a failure into success.
TEST(OutputFiles, AFullOrClosedStandardStreamIsNoSuccess) {
    const struct {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"--help >/dev/full", common::kStatusIoError, "bootshow: cannot write standard output: No space left on device\n"},
        {"--version >/dev/full", common::kStatusIoError, "bootshow: cannot write standard output: No space left on device\n"},
        {"--help >&-", common::kStatusIoError, "bootshow: cannot write standard output: Bad file descriptor\n"},
        {"--frobnicate 2>&-", common::kStatusUsage, ""},
        {"--frobnicate 2>/dev/full", common::kStatusUsage, ""},
        {"--headless --adapter=vbe=off 2>&-", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The command's own redirections come after the one that catches stderr.
        Outcome r = shell("exec 3>&2; " BOOTSHOW_BIN " " + std::string(c.args));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
