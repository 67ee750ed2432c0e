// The real window, under an X server of the test's own (Xvfb): its pixels
// against the headless pictures, keys typed into it, its closing, signals;
// and the translation of window keys into DOS console bytes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "host/options.h"
#include "host/signals.h"
#include "host/window.h"
#include "host/window/sdlwindow.h"
#include "tests/recording.h"
#include "tests/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---- keys -------------------------------------------------------------------------

TEST(WindowKeys, KeysThatTypeNoTextGiveTheirDosCodes) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        std::string bytes;
    } cases[] = {
        {SDLK_RETURN, 0, "\r"},
        {SDLK_KP_ENTER, 0, "\r"},
        {SDLK_BACKSPACE, 0, "\b"},
        {SDLK_ESCAPE, 0, "\x1b"},
        {SDLK_TAB, 0, "\t"},
        {SDLK_F1, 0, std::string("\0\x3b", 2)},
        {SDLK_F10, 0, std::string("\0\x44", 2)},
        {SDLK_F12, 0, std::string("\0\x86", 2)},
        {SDLK_UP, 0, std::string("\0\x48", 2)},
        {SDLK_PAGEDOWN, 0, std::string("\0\x51", 2)},
        {SDLK_DELETE, 0, std::string("\0\x53", 2)},
        {SDLK_KP_8, 0, std::string("\0\x48", 2)},  // Num Lock off: the keypad's Up
        {SDLK_KP_8, KMOD_NUM, ""},                  // Num Lock on: the digit comes as text
        {SDLK_c, KMOD_LCTRL, "\x03"},               // as DOS hands out Ctrl-C: code 3
        {SDLK_c, KMOD_LCTRL | KMOD_LALT, ""},
        {SDLK_a, 0, ""},                            // printable keys come as text
        {SDLK_SPACE, 0, ""},
        {SDLK_LSHIFT, KMOD_LSHIFT, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sdlwindow::keybytes(c.sym, c.mod), c.bytes) << SDL_GetKeyName(c.sym);
}

TEST(WindowKeys, TextIsAsciiOrShiftJis) {
    struct Case {
        const char* utf8;
        std::string bytes;
    } cases[] = {
        {"L.TSZN", "L.TSZN"},
        {" ~\x7f", " ~\x7f"},
        {"\xe3\x81\x82", "\x82\xa0"},                      // HIRAGANA A: a double-byte character
        {"\xe6\xbc\xa2\xe5\xad\x97", "\x8a\xbf\x8e\x9a"},  // two kanji
        {"\xef\xbd\xb1", "\xb1"},                          // HALFWIDTH KATAKANA A: one byte
        {"a\xf0\x9f\x98\x80z", "az"},                      // no Shift-JIS code: dropped
        {"\x80x", "x"},                                     // a stray continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(sdlwindow::textbytes(c.utf8), c.bytes) << c.utf8;
}

TEST(WindowScale, LargestIntegerScaleThatFits) {
    EXPECT_EQ(sdlwindow::fitscale(1920, 1080 - 64, 0), 2u);
    EXPECT_EQ(sdlwindow::fitscale(2560, 1440, 0), 3u);
    EXPECT_EQ(sdlwindow::fitscale(800, 600, 0), 1u);
    EXPECT_EQ(sdlwindow::fitscale(600, 400, 0), 1u);  // smaller than the picture: still 1
    EXPECT_EQ(sdlwindow::fitscale(3840, 2160, 2), 2u);
    EXPECT_EQ(sdlwindow::fitscale(1280, 960, 3), 2u);  // a wish that does not fit
}

// ---- an X server of our own -------------------------------------------------------

class XServer {
public:
    bool start(std::string& error) {
        pid_ = startxvfb(display_);
        if (display_.empty()) return error = "Xvfb did not start (tools/install-deps test installs it)", false;
        // A window that goes away between two requests is no failure of ours.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        dpy_ = XOpenDisplay(display_.c_str());
        if (!dpy_) return error = "cannot connect to Xvfb at " + display_, false;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        return true;
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        stopxvfb(pid_);
    }
    const std::string& display() const { return display_; }
    Display* dpy() const { return dpy_; }

    // Windows created on the screen since the last call.
    int created() {
        int n = 0;
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            n += e.type == CreateNotify;
        }
        return n;
    }

    // The program's window, once it is on the screen; 0 when there is none.
    Window findwindow() {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; i++) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(dpy_, children[i], &name) && name && std::strcmp(name, "bootshow") == 0 &&
                    XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        return found;
    }

    // The window's pixels as 0xRRGGBB, with its size.
    std::vector<uint32_t> grab(Window w, int& width, int& height) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, w, &a)) return {};
        width = a.width, height = a.height;
        XImage* im = XGetImage(dpy_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!im) return {};
        std::vector<uint32_t> px(size_t(width) * height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) px[size_t(y) * width + x] = uint32_t(XGetPixel(im, x, y)) & 0xFFFFFF;
        XDestroyImage(im);
        return px;
    }

    // What a window manager sends when the user closes the window.
    void closewindow(Window w) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &e);
        XFlush(dpy_);
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
};

bool waitfor(double seconds, const std::function<bool()>& done) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return done();
}

// The window shows the picture, each pixel as a scale x scale block.
bool shows(const std::vector<uint32_t>& window, int width, int height, const Rgb& picture, int scale) {
    if (width != 640 * scale || height != 480 * scale || window.size() != size_t(width) * height) return false;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (window[size_t(y) * width + x] != picture[size_t(y / scale) * 640 + x / scale]) return false;
    return true;
}

size_t ink(const Rgb& picture) { return size_t(std::count_if(picture.begin(), picture.end(), [](uint32_t c) { return c != 0; })); }

int sh(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string authorpassword() {
#ifdef BOOTSHOW_AUTHOR_PASSWORD_HEX
    std::string hex = BOOTSHOW_AUTHOR_PASSWORD_HEX, pw;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) pw += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return pw;
#else
    return "L.TSZN";
#endif
}

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(x_.start(error)) << error;
        dir_ = scratchdir("window");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Waits until the window is on the screen and shows one of the pictures.
    ::testing::AssertionResult windowshows(const std::vector<const Rgb*>& pictures, double seconds, int scale = 2) {
        Window w = 0;
        int width = 0, height = 0;
        bool ok = waitfor(seconds, [&] {
            w = w ? w : x_.findwindow();
            if (!w) return false;
            std::vector<uint32_t> px = x_.grab(w, width, height);
            for (const Rgb* p : pictures)
                if (shows(px, width, height, *p, scale)) return true;
            return false;
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (w ? "the window (" + std::to_string(width) + " x " +
                                                         std::to_string(height) + ") never showed the picture"
                                                   : std::string("no window"));
    }

    void type(const std::string& xdotoolargs) {
        Window w = x_.findwindow();
        ASSERT_NE(w, 0u);
        std::string env = "DISPLAY=" + x_.display() + " ";
        ASSERT_EQ(sh(env + "xdotool windowfocus --sync " + std::to_string(w) + " " + xdotoolargs), 0) << xdotoolargs;
    }

    XServer x_;
    std::string dir_;
};

// The pictures at which a headless run with the same options waited for each key of its script.
struct Stages {
    Rgb start, banner, prompt, pass, closing;
};

Stages headlessstages(const std::string& dir, const std::string& pw) {
    std::string frames = dir + "/reference";
    std::string keys = "30:x;700:x;900:x;1100:" + pw + "\\r";
    EXPECT_EQ(sh(BOOTSHOW_BIN " --headless --frames=" + frames + " --keys='" + keys + "' /w /p"), 3);
    std::vector<NumberedFrame> f = readframes(frames);
    auto lastbefore = [&](uint32_t n, int back = 0) -> Rgb {
        size_t i = 0;
        while (i < f.size() && f[i].retrace <= n) i++;
        return i > size_t(back) ? f[i - 1 - back].rgb : Rgb{};
    };
    // The blinking cursor: of the last two pictures, the one with the block drawn.
    auto cursoron = [&](uint32_t n) {
        Rgb a = lastbefore(n), b = lastbefore(n, 1);
        return ink(a) > ink(b) ? a : b;
    };
    Stages s{lastbefore(30), lastbefore(700), cursoron(900), cursoron(1100), f.empty() ? Rgb{} : f.back().rgb};
    fs::remove_all(frames);
    return s;
}

TEST_F(WindowRun, ShowsTheHeadlessPicturesAndTakesKeysUpToTheClosingQuotation) {
    std::string pw = authorpassword();
    Stages ref = headlessstages(dir_, pw);
    for (const Rgb* r : {&ref.start, &ref.banner, &ref.prompt, &ref.pass, &ref.closing}) ASSERT_FALSE(r->empty());
    ASSERT_FALSE(ref.start == ref.banner);

    Program run({"DISPLAY=" + x_.display()}, "--scale=2 --record=" + dir_ + "/run.gif --screenshot=" + dir_ + "/last.png /w /p",
                dir_ + "/stderr");
    EXPECT_TRUE(windowshows({&ref.start}, 20)) << "the start screen";
    type("key space");
    EXPECT_TRUE(windowshows({&ref.banner}, 40)) << "the banner after the show";
    type("key x");
    EXPECT_TRUE(windowshows({&ref.prompt}, 20)) << "the author prompt";
    type("key x");
    EXPECT_TRUE(windowshows({&ref.pass}, 20)) << "the password line";
    type("type --delay 30 '" + pw + "'");
    type("key Return");
    EXPECT_TRUE(windowshows({&ref.closing}, 30)) << "the closing quotation";

    // The quotation holds the screen until the window is closed.
    EXPECT_TRUE(run.running());
    x_.closewindow(x_.findwindow());
    EXPECT_EQ(run.wait(10), host::kStatusClosed);
    EXPECT_TRUE(readpngrgb(dir_ + "/last.png") == ref.closing);
    DecodedGif gif = decodegif(dir_ + "/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_TRUE(gif.frames.back().canvas == ref.closing);
    for (const Rgb* r : {&ref.start, &ref.banner, &ref.closing})
        EXPECT_TRUE(std::any_of(gif.frames.begin(), gif.frames.end(), [&](const GifFrame& f) { return f.canvas == *r; }));
}

TEST_F(WindowRun, FullScreenCentresTheScaledPictureOnBlack) {
    std::string shot = dir_ + "/start.png";
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --screenshot=" + shot + " /w"), 3);
    Rgb start = readpngrgb(shot);
    ASSERT_FALSE(start.empty());
    struct Case {
        const char* args;
        int scale;
    } cases[] = {{"--fullscreen --scale=1 /w", 1}, {"--fullscreen /w", 2}};  // the screen is 1600 x 1200
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Program run({"DISPLAY=" + x_.display()}, c.args, dir_ + "/stderr");
        int width = 0, height = 0;
        bool ok = waitfor(20, [&] {
            Window w = x_.findwindow();
            if (!w) return false;
            std::vector<uint32_t> px = x_.grab(w, width, height);
            if (width != 1600 || height != 1200) return false;
            int x0 = (1600 - 640 * c.scale) / 2, y0 = (1200 - 480 * c.scale) / 2;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++) {
                    bool inside = x >= x0 && x < x0 + 640 * c.scale && y >= y0 && y < y0 + 480 * c.scale;
                    uint32_t want = inside ? start[size_t((y - y0) / c.scale) * 640 + (x - x0) / c.scale] : 0;
                    if (px[size_t(y) * width + x] != want) return false;
                }
            return true;
        });
        EXPECT_TRUE(ok) << "window " << width << " x " << height;
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), host::kStatusTerminated);
    }
}

TEST_F(WindowRun, TheWindowClosesWhenTheTextModeComesBack) {
    std::string frames = dir_ + "/reference";
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --frames=" + frames + " /k1"), 0);
    std::vector<NumberedFrame> f = readframes(frames);
    ASSERT_FALSE(f.empty());
    Rgb banner = f.back().rgb;

    Program run({"DISPLAY=" + x_.display()}, "--scale=1 --record=" + dir_ + "/run.gif /k1", dir_ + "/stderr");
    EXPECT_TRUE(waitfor(20, [&] { return x_.findwindow() != 0; }));
    EXPECT_EQ(run.wait(40), 0);
    EXPECT_EQ(x_.findwindow(), 0u);
    DecodedGif gif = decodegif(dir_ + "/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_TRUE(gif.frames.back().canvas == banner);
}

TEST_F(WindowRun, SignalsEndTheRunWithCompleteOutputs) {
    struct Case {
        int sig, status;
    } cases[] = {{SIGINT, host::kStatusInterrupted}, {SIGTERM, host::kStatusTerminated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        std::string gifpath = dir_ + "/run.gif", pngpath = dir_ + "/last.png";
        Program run({"DISPLAY=" + x_.display()}, "--record=" + gifpath + " --screenshot=" + pngpath, dir_ + "/stderr");
        ASSERT_TRUE(waitfor(20, [&] { return x_.findwindow() != 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into the emblem
        run.signal(c.sig);
        EXPECT_EQ(run.wait(10), c.status);
        DecodedGif gif = decodegif(gifpath);
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_GT(gif.frames.size(), 5u);
        Rgb last = readpngrgb(pngpath);
        EXPECT_TRUE(!last.empty() && gif.frames.back().canvas == last);
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"last.png", "run.gif", "stderr"})) << "no temporary files";
        fs::remove(gifpath), fs::remove(pngpath);
    }
}

TEST_F(WindowRun, RefusalsOpenNoWindow) {
    struct Case {
        std::string args;
        int status;
        std::string line;
    } cases[] = {
        {"--adapter=vbe=off", 1, "VESA BIOS - Not found.\n"},
        {"--adapter=mode101=off", 1, "VESA Mode [0101] - Not available.\n"},
        {"--record=/proc/no/such/run.gif", host::kStatusCantCreate,
         "bootshow: cannot create /proc/no/such/run.gif: No such file or directory\n"},
    };
    {
        // The watch sees the window of a run that is not refused.
        x_.created();
        Program run({"DISPLAY=" + x_.display()}, "", dir_ + "/stderr");
        EXPECT_TRUE(waitfor(20, [&] { return x_.findwindow() != 0; }));
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), host::kStatusTerminated);
        XSync(x_.dpy(), False);
        EXPECT_GT(x_.created(), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        x_.created();
        Program run({"DISPLAY=" + x_.display()}, c.args, dir_ + "/stderr");
        EXPECT_EQ(run.wait(20), c.status);
        std::string err;
        if (std::FILE* f = std::fopen((dir_ + "/stderr").c_str(), "r")) {
            char buf[512];
            size_t n = std::fread(buf, 1, sizeof buf, f);
            err.assign(buf, n);
            std::fclose(f);
        }
        EXPECT_EQ(err, c.line);
        XSync(x_.dpy(), False);
        EXPECT_EQ(x_.created(), 0) << "a window was made";
    }
}

}  // namespace
