// The plugin in Plymouth's own daemon: plymouthd --no-daemon under an X
// server of the test's own, with openbox managing it (without a window
// manager Plymouth's X11 window stays black), driven by the plymouth
// client as a boot drives it. The test runs as root in a private mount
// namespace (and network namespace, for the daemon's socket) that binds a
// folder of its own over Plymouth's plugins, themes, settings and run
// folder: the machine's Plymouth is never changed.
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "splash/band.h"
#include "tests/cpuwait.h"
#include "tests/splash/reference.h"
#include "tests/waitfor.h"
#include "tests/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using splashtest::Numbered;
using splashtest::Rgb;

namespace {

constexpr int kWidth = 1600, kHeight = 1200;  // the X screen, and Plymouth's display on it
constexpr int kScale = 2, kLeft = 160, kTop = 120;
// How far a picture on the screen may be from the one its time asks for, in
// retraces: the daemon's loop, GTK's paint and the X server come after the
// picture (the grab is timed from both its ends).
constexpr int kRetraceSlack = 30;

int sh(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellquote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The theme as installed, with the test's options.
std::string themefile(const std::string& options) {
    std::string theme = readall(BOOTSHOW_SOURCE_DIR "/src/splash/quarn/quarn.plymouth"), out;
    std::istringstream in(theme);
    for (std::string line; std::getline(in, line);)
        out += (line.rfind("Options=", 0) == 0 ? "Options=" + options : line) + "\n";
    return out;
}

class PlymouthRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the Plymouth tests run as root (a private mount namespace)";
        for (const char* tool : {"plymouthd", "plymouth", "Xvfb", "openbox", "xdotool"})
            ASSERT_EQ(sh(std::string("command -v ") + tool + " >/dev/null"), 0) << tool << " not found (tools/install-deps test installs it)";
        // The X server first, outside the private network namespace, where the
        // other X servers of the machine see it (through its abstract socket)
        // when they look for a free display; the daemon reaches it through the
        // socket's file.
        XInitThreads();  // the pump has a connection of its own, on its own thread
        xvfb_ = startxvfb(display_);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        ASSERT_EQ(unshare(CLONE_NEWNS | CLONE_NEWNET), 0) << std::strerror(errno);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        char dir[] = "/tmp/bootshow-splash-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        for (const char* sub : {"plugins/renderers", "themes/quarn", "etc", "run"}) fs::create_directories(dir_ + "/" + sub);
        fs::copy_file(BOOTSHOW_SPLASH_PLUGIN, dir_ + "/plugins/bootshow.so");
        fs::copy_file(BOOTSHOW_PLYMOUTH_PLUGINDIR "/renderers/x11.so", dir_ + "/plugins/renderers/x11.so");
        std::ofstream(dir_ + "/etc/plymouthd.conf") << "[Daemon]\nTheme=quarn\nShowDelay=0\n";
        fs::create_directories("/run/plymouth");
        for (auto [from, over] : {std::pair{"/plugins", BOOTSHOW_PLYMOUTH_PLUGINDIR}, {"/themes", BOOTSHOW_PLYMOUTH_THEMEDIR},
                                  {"/etc", "/etc/plymouth"}, {"/run", "/run/plymouth"}})
            ASSERT_EQ(mount((dir_ + from).c_str(), over, nullptr, MS_BIND, nullptr), 0) << over << ": " << std::strerror(errno);
    }

    void TearDown() override {
        stoppump();
        for (pid_t p : askers_) kill(p, SIGTERM), waitpid(p, nullptr, 0);
        if (plymouthd_ > 0) kill(plymouthd_, SIGTERM), waitpid(plymouthd_, nullptr, 0);
        if (wm_ > 0) kill(wm_, SIGTERM), waitpid(wm_, nullptr, 0);
        if (dpy_) XCloseDisplay(dpy_);
        stopxvfb(xvfb_);
        for (const char* over : {BOOTSHOW_PLYMOUTH_PLUGINDIR, BOOTSHOW_PLYMOUTH_THEMEDIR, "/etc/plymouth", "/run/plymouth"})
            umount2(over, MNT_DETACH);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Xvfb, openbox and plymouthd with the theme's options, up and answering.
    void start(const std::string& options) {
        std::ofstream(dir_ + "/themes/quarn/quarn.plymouth") << themefile(options);
        dpy_ = XOpenDisplay(display_.c_str());
        ASSERT_TRUE(dpy_);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        wm_ = spawn({"openbox", "--sm-disable", "--config-file", BOOTSHOW_SOURCE_DIR "/tests/openbox.xml"});
        Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
        ASSERT_TRUE(waitfor(20, [&] { return property(DefaultRootWindow(dpy_), check); })) << "openbox did not start";
        plymouthd_ = spawn({"plymouthd", "--no-daemon", "--kernel-command-line=splash plymouth.ignore-serial-consoles"},
                           dir_ + "/plymouthd.out", true);
        ASSERT_TRUE(waitfor(20, [&] { return sh("plymouth --ping") == 0; })) << "plymouthd did not answer";
    }

    // plymouth show-splash, and the daemon's window on the screen.
    void showsplash() {
        ASSERT_EQ(sh("plymouth show-splash"), 0);
        ASSERT_TRUE(waitfor(20, [&] { return (window_ = findwindow(DefaultRootWindow(dpy_))) != 0; })) << "no window of plymouthd";
        startpump();
    }

    // The window's pixels as 0xRRGGBB, read from the screen: a window manager
    // may leave it a pixel off the screen's edge (in a frame), where its
    // pixels count as black; none when it is not on the screen.
    std::vector<uint32_t> grab() {
        Window root = DefaultRootWindow(dpy_), child;
        int wx = 0, wy = 0;
        if (!XTranslateCoordinates(dpy_, window_, root, 0, 0, &wx, &wy, &child)) return {};
        int x0 = std::max(0, wx), y0 = std::max(0, wy);
        int x1 = std::min(kWidth, wx + kWidth), y1 = std::min(kHeight, wy + kHeight);
        if (x1 <= x0 || y1 <= y0) return {};
        XImage* im = XGetImage(dpy_, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (!im) return {};
        std::vector<uint32_t> px(size_t(kWidth) * kHeight, 0);
        for (int y = y0; y < y1; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(im->data + size_t(y - y0) * im->bytes_per_line);
            for (int x = x0; x < x1; x++) px[size_t(y - wy) * kWidth + (x - wx)] = row[x - x0] & 0xFFFFFF;
        }
        XDestroyImage(im);
        return px;
    }

    // The picture the screen shows, each of its pixels a 2 x 2 block centred
    // on black; empty when the screen is not such a picture.
    static Rgb pictureon(const std::vector<uint32_t>& screen) {
        if (screen.size() != size_t(kWidth) * kHeight) return {};
        Rgb picture(640 * 480);
        for (int y = 0; y < kHeight; y++) {
            int py = (y - kTop) / kScale;
            bool rows = y >= kTop && py < 480;
            for (int x = 0; x < kWidth; x++) {
                int px = (x - kLeft) / kScale;
                uint32_t c = screen[size_t(y) * kWidth + x];
                if (!rows || x < kLeft || px >= 640) {
                    if (c != 0) return {};
                } else if ((x - kLeft) % kScale == 0 && (y - kTop) % kScale == 0) {
                    picture[size_t(py) * 640 + px] = c;
                } else if (c != picture[size_t(py) * 640 + px]) {
                    return {};
                }
            }
        }
        return picture;
    }

    // The screen shows the picture; rows from the picture's row `upto` on are not looked at.
    static bool shows(const std::vector<uint32_t>& screen, const Rgb& picture, int upto = 480) {
        Rgb on = pictureon(screen);
        return !on.empty() && std::equal(on.begin(), on.begin() + 640 * upto, picture.begin());
    }

    // The screen's band (the rows below the picture's row `top`) shows the band drawn as the plugin draws it.
    static bool showsband(const std::vector<uint32_t>& screen, const splash::Band& band) {
        std::vector<uint32_t> want(640 * 480, 0);
        splash::drawband(band, want.data());
        int top = 480 - splash::bandheight(band);
        if (screen.size() != size_t(kWidth) * kHeight) return false;
        for (int py = top; py < 480; py++)
            for (int px = 0; px < 640; px++)
                for (int d = 0; d < 4; d++) {
                    int x = kLeft + px * 2 + d % 2, y = kTop + py * 2 + d / 2;
                    if (screen[size_t(y) * kWidth + x] != (want[size_t(py) * 640 + px] & 0xFFFFFF)) return false;
                }
        return true;
    }

    // A failure keeps what the screen showed in BOOTSHOW_TEST_SCREEN (a PPM file), when that is set.
    void keepscreen() {
        const char* keep = getenv("BOOTSHOW_TEST_SCREEN");
        if (!keep) return;
        sh("DISPLAY=" + display_ + " xwininfo -root -tree >" + keep + "." + std::to_string(getpid()) + ".tree 2>&1; ps -ef | grep -c '[p]lymouthd' >>" + keep + "." + std::to_string(getpid()) + ".tree");
        std::vector<uint32_t> px = grab();
        std::ofstream out(std::string(keep) + "." + std::to_string(getpid()) + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (uint32_t c : px) out << char(c >> 16) << char(c >> 8) << char(c);
    }

    ::testing::AssertionResult screenshows(const Rgb& picture, double seconds, int upto = 480) {
        if (waitfor(seconds, [&] { return shows(grab(), picture, upto); })) return ::testing::AssertionSuccess();
        keepscreen();
        return ::testing::AssertionFailure() << "the screen never showed the picture";
    }
    ::testing::AssertionResult bandshows(const splash::Band& band, double seconds) {
        if (waitfor(seconds, [&] { return showsband(grab(), band); })) return ::testing::AssertionSuccess();
        keepscreen();
        return ::testing::AssertionFailure() << "the band never showed that";
    }

    void key(const std::string& xdotoolargs) {
        ASSERT_EQ(sh("DISPLAY=" + display_ + " timeout 10 xdotool windowfocus --sync " + std::to_string(window_) + " " + xdotoolargs), 0)
            << xdotoolargs;
    }

    int plymouth(const std::string& args) { return sh("plymouth " + args); }

    // Starts plymouth with args in the background, its standard output into file.
    pid_t plymouthasks(const std::string& args, const std::string& file) {
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("sh", "sh", "-c", ("exec plymouth " + args + " >" + file).c_str(), nullptr);
            _exit(127);
        }
        askers_.push_back(pid);
        return pid;
    }
    // Waits for it to end; false when it did not within seconds.
    bool finished(pid_t pid, double seconds) {
        bool done = waitfor(seconds, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; });
        if (done) askers_.erase(std::remove(askers_.begin(), askers_.end(), pid), askers_.end());
        return done;
    }

    // Waits for plymouthd to exit; its status, or -1 when it did not within seconds.
    int waitdaemon(double seconds) {
        int status = -1;
        bool done = waitfor(seconds, [&] {
            int s;
            if (waitpid(plymouthd_, &s, WNOHANG) != plymouthd_) return false;
            status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            return true;
        });
        if (done) plymouthd_ = -1;
        return status;
    }

    // What plymouthd wrote to its standard output and error (the console at
    // boot), and what the sanitizers found in it.
    std::string console() {
        std::string out = readall(dir_ + "/plymouthd.out");
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("sanitizer", 0) == 0) out += readall(e.path());
        return out;
    }

    // Nanoseconds that the daemon's threads and the X server have waited for
    // a CPU while they could run: the time a loaded machine kept the pictures from coming.
    uint64_t keptfromcpu() { return cpuwaited(plymouthd_) + cpuwaited(xvfb_); }

    std::string dir_, display_;

private:
    pid_t spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null", bool daemon = false) {
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes or times out leaves no daemon behind
            setenv("DISPLAY", display_.c_str(), 1);
#ifdef BOOTSHOW_SANITIZER_RUNTIMES
            if (daemon) {
                // The daemon keeps its standard error for itself: the sanitizers
                // report into files. It frees little at its exit, which the leak
                // checker would count: the plugin's own leaks are looked for in
                // the test's process (plugin_test.cpp).
                setenv("LD_PRELOAD", BOOTSHOW_SANITIZER_RUNTIMES, 1);
                for (const char* var : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
                    const char* was = getenv(var);
                    setenv(var, ((was ? std::string(was) + ":" : "") + "detect_leaks=0:log_path=" + dir_ + "/sanitizer").c_str(), 1);
                }
            }
#else
            (void)daemon;
#endif
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1), dup2(out, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid;
    }

    bool property(Window w, Atom a) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy_, w, a, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data);
        if (data) XFree(data);
        return n > 0;
    }

    // The daemon's window of the screen's size (its X11 renderer's head).
    Window findwindow(Window parent) {
        Window root, up, *children = nullptr, found = 0;
        unsigned n = 0;
        if (!XQueryTree(dpy_, parent, &root, &up, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
            char* name = nullptr;
            bool ours = XFetchName(dpy_, children[i], &name) && name && std::string(name) == "plymouthd" &&
                        a.width == kWidth && a.height == kHeight;
            if (name) XFree(name);
            found = ours ? children[i] : findwindow(children[i]);
        }
        if (children) XFree(children);
        return found;
    }

    // Plymouth's X11 renderer hands its drawing to GTK, which paints only
    // when an event from the X server comes in (a boot's DRM renderer writes
    // the frame buffer at once): the test keeps events coming, a property
    // change on the window every 2 ms, from a connection of its own.
    void startpump() {
        pumping_ = true;
        pumped_ = window_;
        pump_ = std::thread([this, name = display_] {
            Display* d = XOpenDisplay(name.c_str());
            if (!d) return;
            Atom a = XInternAtom(d, "BOOTSHOW_TEST_PUMP", False);
            for (long n = 0; pumping_; n++) {
                XChangeProperty(d, pumped_, a, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&n), 1);
                XFlush(d);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            XCloseDisplay(d);
        });
    }
    void stoppump() {
        pumping_ = false;
        if (pump_.joinable()) pump_.join();
    }

    pid_t xvfb_ = -1, wm_ = -1, plymouthd_ = -1;
    std::vector<pid_t> askers_;
    std::atomic<Window> pumped_{0};  // the window the pump pokes
    Display* dpy_ = nullptr;
    Window window_ = 0;
    std::thread pump_;
    std::atomic<bool> pumping_{false};
};

splash::Band passwordband(const std::string& prompt, int bullets) {
    splash::Band b;
    b.ask = splash::Band::Ask::password;
    b.prompt = prompt;
    b.bullets = bullets;
    return b;
}

}  // namespace

TEST_F(PlymouthRun, TheStartScreenThenTheShowInRealTimeAndTheBannerHeldUntilQuit) {
    std::vector<Numbered> ref = splashtest::reference({"/W"}, "30: ;1500:x");
    const Rgb& startscreen = splashtest::shownat(ref, 30);
    const Rgb& banner = splashtest::shownat(ref, 1499);
    ASSERT_EQ(ref.back().rgb, banner) << "the final key leaves the banner as the last picture in mode 0x101";
    ASSERT_NO_FATAL_FAILURE(start("/W"));
    ASSERT_NO_FATAL_FAILURE(showsplash());
    ASSERT_TRUE(screenshows(startscreen, 20)) << "the start screen";

    // After the space key every picture on the screen is one of the show's,
    // the one its time since the key asks for, within the slack. A picture
    // stands from its retrace until the next one's: any moment of that span
    // is its time (the picture of retrace 336 stands until 367).
    struct Span {
        uint32_t first, last;
    };
    std::map<Rgb, std::vector<Span>> byrgb;  // the show's pictures after the key, and the retraces they stand
    for (size_t i = 0; i < ref.size(); i++)
        if (ref[i].retrace > 30) byrgb[ref[i].rgb].push_back({ref[i].retrace, i + 1 < ref.size() ? ref[i + 1].retrace - 1 : UINT32_MAX});
    // The key goes in somewhere within xdotool's run, and a grab holds the
    // screen of some moment within it (under load a grab takes most of a
    // second): the show's time since the key at that moment lies between
    // the grab's start less the key's latest moment and the grab's end less
    // the key's earliest. Timed from either end alone, a slow grab or a slow
    // xdotool would put a picture that came in time outside the slack. A
    // picture may come late by the time the daemon and the X server waited
    // for a CPU besides (an overloaded machine kept them off it for a third
    // of a second at a time), never early.
    uint64_t waitedbefore = keptfromcpu();
    auto beforekey = Clock::now();
    key("key space");
    auto afterkey = Clock::now();
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    uint32_t last = 0;
    int seen = 0;
    while (true) {
        double keptoff = double(keptfromcpu() - waitedbefore) / 1e9;
        auto grabstart = Clock::now();
        std::vector<uint32_t> screen = grab();
        auto grabend = Clock::now();
        double soonest = seconds(grabstart - afterkey), latest = seconds(grabend - beforekey);
        double elapsed = seconds(grabend - afterkey);
        if (shows(screen, banner)) break;
        ASSERT_LT(elapsed, 60) << "the banner did not come";
        auto match = byrgb.find(pictureon(screen));
        if (match == byrgb.end()) continue;  // a grab in the middle of a paint
        int slack = kRetraceSlack + int(elapsed);
        int64_t from = 31 + int64_t((soonest - keptoff) * 60) - slack, to = 31 + int64_t(latest * 60) + slack;
        // Of the spans of a picture that the show makes more than once, the one nearest that time.
        auto off = [&](const Span& s) { return std::max<int64_t>({0, int64_t(s.first) - to, from - int64_t(s.last)}); };
        const Span& span = *std::min_element(match->second.begin(), match->second.end(),
                                             [&](const Span& a, const Span& b) { return off(a) < off(b); });
        EXPECT_GE(span.first, last) << "the pictures come in the show's order";
        EXPECT_EQ(off(span), 0) << "picture of retraces " << span.first << " to " << span.last << " grabbed from " << soonest
                                << " to " << latest << " s after the key, when its retrace was " << from << " to " << to
                                << " (the daemon and the X server kept from a CPU for " << keptoff << " s)";
        last = std::max(last, span.first);
        seen++;
    }
    EXPECT_GE(seen, 3) << "pictures of the emblem seen on the way";
    std::printf("%d pictures of the show matched by their retrace on the way to the banner\n", seen);

    // The final key ends the program, which sets the text mode again: the banner stays.
    key("key x");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(shows(grab(), banner));
    EXPECT_EQ(plymouth("quit"), 0);
    EXPECT_EQ(waitdaemon(20), 0);
    EXPECT_EQ(console(), "");
}

TEST_F(PlymouthRun, APasswordPromptAndMessagesOverThePlayingShow) {
    std::vector<Numbered> ref = splashtest::reference({}, "");
    ASSERT_NO_FATAL_FAILURE(start(""));
    ASSERT_NO_FATAL_FAILURE(showsplash());
    const std::string prompt = "Please unlock disk sda5_crypt (/dev/vda5):";
    std::string answer = dir_ + "/answer";
    pid_t asker = plymouthasks("ask-for-password --prompt=" + shellquote(prompt), answer);
    EXPECT_TRUE(bandshows(passwordband(prompt, 0), 20)) << "the prompt, exactly as given";
    // The show plays on behind it: the picture above the band changes.
    std::vector<uint32_t> before = grab();
    EXPECT_TRUE(waitfor(10, [&] {
        std::vector<uint32_t> now = grab();
        return !std::equal(now.begin(), now.begin() + kWidth * (kTop + 2 * 400), before.begin());
    })) << "the show stands still behind the prompt";

    // Each key's bullet, and the keys are Plymouth's, not the show's.
    const std::string pw = "hunter2 'x";
    for (size_t i = 0; i < pw.size(); i++) {
        key("type " + shellquote(pw.substr(i, 1)));
        ASSERT_TRUE(bandshows(passwordband(prompt, int(i) + 1), 5)) << i + 1 << " bullets";
    }
    key("key BackSpace");
    EXPECT_TRUE(bandshows(passwordband(prompt, int(pw.size()) - 1), 5)) << "a bullet less after Backspace";
    key("type x");
    key("key Return");
    EXPECT_TRUE(finished(asker, 10));
    EXPECT_EQ(readall(answer), pw) << "what was typed, to the asker";
    // The band goes with the prompt: the bottom rows are the show's again.
    EXPECT_TRUE(waitfor(10, [&] {
        std::vector<uint32_t> now = grab();
        return std::any_of(ref.begin(), ref.end(), [&](const Numbered& n) {
            std::vector<uint32_t> bottom(now.begin() + size_t(kTop + 2 * 400) * kWidth, now.end());
            for (int y = 400; y < 480; y++)
                for (int x = 0; x < kWidth; x++) {
                    int px = (x - kLeft) / 2;
                    uint32_t want = x >= kLeft && px < 640 ? n.rgb[size_t(y) * 640 + px] : 0;
                    if (now[size_t(kTop + 2 * y) * kWidth + x] != want) return false;
                }
            return true;
        });
    })) << "the band stays after the answer";

    // A passphrase longer than the band: its count in figures.
    pid_t second = plymouthasks("ask-for-password --prompt=Passphrase:", answer);
    EXPECT_TRUE(bandshows(passwordband("Passphrase:", 0), 20));
    const std::string longpw(40, 'k');
    key("type --delay 5 " + longpw);
    EXPECT_TRUE(bandshows(passwordband("Passphrase:", 40), 10)) << "a bullet and the count";
    key("key Return");
    EXPECT_TRUE(finished(second, 10));
    EXPECT_EQ(readall(answer), longpw);

    // A question: its answer shows as it is typed.
    pid_t third = plymouthasks("ask-question --prompt=" + shellquote("Name of this machine:"), answer);
    splash::Band question;
    question.ask = splash::Band::Ask::question;
    question.prompt = "Name of this machine:";
    EXPECT_TRUE(bandshows(question, 20));
    key("type quarn");
    question.answer = "quarn";
    EXPECT_TRUE(bandshows(question, 10)) << "the answer as typed";
    key("key Return");
    EXPECT_TRUE(finished(third, 10));
    EXPECT_EQ(readall(answer), "quarn");

    // Messages: shown, and gone again when hidden.
    splash::Band message;
    message.messages = {"Checking the disks: 3 of 4 done."};
    EXPECT_EQ(plymouth("display-message --text=" + shellquote(message.messages[0])), 0);
    EXPECT_TRUE(bandshows(message, 10));
    EXPECT_EQ(plymouth("hide-message --text=" + shellquote(message.messages[0])), 0);
    EXPECT_TRUE(waitfor(10, [&] { return !showsband(grab(), message); }));

    EXPECT_EQ(plymouth("quit"), 0);
    EXPECT_EQ(waitdaemon(20), 0);
    EXPECT_EQ(console(), "");
}

TEST_F(PlymouthRun, HiddenAndShownAgainTheShowStartsAfresh) {
    std::vector<Numbered> ref = splashtest::reference({"/W"}, "30: ");
    const Rgb& startscreen = splashtest::shownat(ref, 30);
    ASSERT_NO_FATAL_FAILURE(start("/W"));
    ASSERT_NO_FATAL_FAILURE(showsplash());
    ASSERT_TRUE(screenshows(startscreen, 20));
    key("key space");
    EXPECT_TRUE(waitfor(20, [&] { return !shows(grab(), startscreen); })) << "the show after the space key";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(plymouth("hide-splash"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(plymouth("show-splash"), 0);
    EXPECT_TRUE(screenshows(startscreen, 20)) << "the start screen again";
    key("key space");
    // From its first picture on: within a second of the key, a picture of the show's first second.
    bool early = false;
    EXPECT_TRUE(waitfor(5, [&] {
        Rgb on = pictureon(grab());
        early = std::any_of(ref.begin(), ref.end(), [&](const Numbered& n) {
            return n.retrace > 30 && n.retrace <= 31 + 60 + kRetraceSlack && on == n.rgb;
        });
        return early;
    })) << "the show from its beginning";
    EXPECT_EQ(plymouth("quit"), 0);
    EXPECT_EQ(waitdaemon(20), 0);
    EXPECT_EQ(console(), "");
}
