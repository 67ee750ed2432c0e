// The real window, under an X server of the test's own (Xvfb): its pixels
// against the headless pictures, keys typed into it, its closing, signals;
// and the translation of window keys into DOS console bytes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "common/scaling.h"
#include "common/status.h"
#include "host/options.h"
#include "host/frames.h"
#include "host/signals.h"
#include "host/window.h"
#include "host/window/sdlwindow.h"
#include "tests/cpuwait.h"
#include "tests/harness.h"
#include "tests/recording.h"
#include "tests/waitfor.h"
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
        {"Q.RKVM", "Q.RKVM"},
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
    // With wm, openbox manages the screen (tests/openbox.xml: no bindings of its own).
    bool start(std::string& error, bool wm = false, const char* screen = "1600x1200x24", int niceness = 0) {
        pid_ = startxvfb(display_, screen, niceness);
        if (display_.empty()) return error = "Xvfb did not start (tools/install-deps test installs it)", false;
        // A window that goes away between two requests is no failure of ours.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        dpy_ = XOpenDisplay(display_.c_str());
        if (!dpy_) return error = "cannot connect to Xvfb at " + display_, false;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        return !wm || startwm(error);
    }
    ~XServer() {
        if (wm_ > 0) kill(wm_, SIGTERM), waitpid(wm_, nullptr, 0);
        if (dpy_) XCloseDisplay(dpy_);
        stopxvfb(pid_);
    }
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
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

    // The program's window, once it is on the screen (in a window manager's frame or not); 0 when there is none.
    Window findwindow() { return findbelow(DefaultRootWindow(dpy_)); }

    // The window's title.
    std::string title(Window w) {
        char* name = nullptr;
        std::string t = XFetchName(dpy_, w, &name) && name ? name : "";
        if (name) XFree(name);
        return t;
    }

    // What a pager sends to have the window manager add or remove a state
    // (_NET_WM_STATE_FULLSCREEN, _NET_WM_STATE_MAXIMIZED_VERT, ...).
    void wmstate(Window w, bool add, const char* state, const char* second = nullptr) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = add ? 1 : 0;
        e.xclient.data.l[1] = long(XInternAtom(dpy_, state, False));
        e.xclient.data.l[2] = second ? long(XInternAtom(dpy_, second, False)) : 0;
        e.xclient.data.l[3] = 1;  // from an application
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy_);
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
    Window findbelow(Window parent) {
        Window root, up, *children = nullptr, found = 0;
        unsigned n = 0;
        if (!XQueryTree(dpy_, parent, &root, &up, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
            found = title(children[i]).rfind("bootshow", 0) == 0 ? children[i] : findbelow(children[i]);
        }
        if (children) XFree(children);
        return found;
    }

    Window parentof(Window w) {
        Window root, up = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy_, w, &root, &up, &children, &n)) return 0;
        if (children) XFree(children);
        return up;
    }

    bool startwm(std::string& error) {
        wm_ = fork();
        if (wm_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1), dup2(devnull, 2);
            execlp("openbox", "openbox", "--sm-disable", "--config-file", BOOTSHOW_SOURCE_DIR "/tests/openbox.xml", nullptr);
            _exit(127);
        }
        // Openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK) early
        // in its start-up, and a window whose map it is asked for before the
        // start-up is done is never managed: it stays unmapped, and SDL waits for
        // it for ever. Its first start on a fresh machine is slow enough for the
        // program's window to come in between, so it counts as started once it
        // has framed a window of ours; each try maps a new one, as a request
        // made in the start-up is lost.
        auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            Window probe = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 16, 16, 0, 0, 0);
            XMapWindow(dpy_, probe);
            XSync(dpy_, False);
            bool framed = false;
            for (auto give = Clock::now() + std::chrono::seconds(1); !framed && Clock::now() < give;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                Window up = parentof(probe);
                framed = up && up != DefaultRootWindow(dpy_);
            }
            XDestroyWindow(dpy_, probe);
            XSync(dpy_, False);
            if (framed) return true;
        }
        return error = "openbox did not start (tools/install-deps test installs it)", false;
    }

    pid_t pid_ = -1, wm_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
};

// The window shows the picture, each pixel as a scale x scale block.
bool shows(const std::vector<uint32_t>& window, int width, int height, const Rgb& picture, int scale) {
    if (width != 640 * scale || height != 480 * scale || window.size() != size_t(width) * height) return false;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (window[size_t(y) * width + x] != picture[size_t(y / scale) * 640 + x / scale]) return false;
    return true;
}

// What a width x height screen shows of the picture in a scaling mode: the
// picture where common::placepicture puts it, a whole scale or fitted
// sharp, on black (a picture of at most 256 colours).
std::vector<uint32_t> screenful(int width, int height, const Rgb& picture, common::ScaleMode mode) {
    std::vector<uint32_t> screen(size_t(width) * height, 0);
    common::Placement p = common::placepicture(width, height, mode);
    std::vector<uint8_t> pixels(picture.size());
    std::vector<uint32_t> lut;
    for (size_t i = 0; i < picture.size(); i++) {
        auto at = std::find(lut.begin(), lut.end(), picture[i]);
        if (at == lut.end()) at = lut.insert(lut.end(), picture[i]);
        pixels[i] = uint8_t(at - lut.begin());
    }
    lut.resize(256);
    if (p.scale) {
        for (int y = std::max(p.y, 0); y < std::min(p.y + p.height, height); y++)
            for (int x = std::max(p.x, 0); x < std::min(p.x + p.width, width); x++)
                screen[size_t(y) * width + x] = picture[size_t((y - p.y) / int(p.scale)) * 640 + (x - p.x) / int(p.scale)];
        return screen;
    }
    auto sharp = std::make_unique<common::SharpScaler>();
    EXPECT_TRUE(common::sharpsetup(*sharp, p.width, p.height));
    common::sharpdraw(*sharp, pixels.data(), lut.data(), 0, 0, 639, 479, screen.data() + size_t(p.y) * width + p.x, width);
    return screen;
}

// The window shows the picture as the default mode places it in its area, centred on black.
bool centred(const std::vector<uint32_t>& window, int width, int height, const Rgb& picture) {
    return picture.size() == 640u * 480 && window == screenful(width, height, picture, common::ScaleMode::automatic);
}

size_t ink(const Rgb& picture) { return size_t(std::count_if(picture.begin(), picture.end(), [](uint32_t c) { return c != 0; })); }

int sh(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string authorpassword() { return configuredpassword(); }

// A word for sh -c: in single quotes, whatever it holds.
std::string shellquote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Text as key script events: every byte as \xHH, whatever it is.
std::string scriptbytes(const std::string& text) {
    std::string s;
    char hex[8];
    for (unsigned char c : text) std::snprintf(hex, sizeof hex, "\\x%02x", c), s += hex;
    return s;
}

class WindowRun : public ::testing::Test {
protected:
    virtual bool managed() const { return false; }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(x_.start(error, managed())) << error;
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

    // what names the keys in a failure's message (the password's never shows).
    void type(const std::string& xdotoolargs, const std::string& what = "") {
        Window w = x_.findwindow();
        ASSERT_NE(w, 0u);
        std::string env = "DISPLAY=" + x_.display() + " ";
        ASSERT_EQ(sh(env + "xdotool windowfocus --sync " + std::to_string(w) + " " + xdotoolargs), 0) << (what.empty() ? xdotoolargs : what);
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
    std::string keys = "30:x;700:x;900:x;1100:" + scriptbytes(pw) + "\\r";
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

    Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=2 --record=" + dir_ + "/run.gif --screenshot=" + dir_ + "/last.png /w /p",
                dir_ + "/stderr");
    EXPECT_TRUE(windowshows({&ref.start}, 20)) << "the start screen";
    type("key space");
    EXPECT_TRUE(windowshows({&ref.banner}, 40)) << "the banner after the show";
    type("key x");
    EXPECT_TRUE(windowshows({&ref.prompt}, 20)) << "the author prompt";
    type("key x");
    EXPECT_TRUE(windowshows({&ref.pass}, 20)) << "the password line";
    type("type --delay 30 " + shellquote(pw), "the password");
    type("key Return");
    EXPECT_TRUE(windowshows({&ref.closing}, 30)) << "the closing quotation";

    // The quotation holds the screen until the window is closed.
    EXPECT_TRUE(run.running());
    EXPECT_TRUE(waitfor(10, [&] { return x_.title(x_.findwindow()) == "bootshow: holding"; }));
    x_.closewindow(x_.findwindow());
    EXPECT_EQ(run.wait(10), common::kStatusClosed);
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
    // The screen is 1600 x 1200; full screen fills it at the largest scale, whatever the window's.
    } cases[] = {{"--fullscreen --scale=1 /w", 2}, {"--fullscreen /w", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Program run({"DISPLAY=" + x_.display()}, std::string("--quiet-screen ") + c.args, dir_ + "/stderr");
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
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
    }
}

// Full screen on the screens people have: a whole scale where it fills the
// height but for a quarter, else fitted sharp; --scale=integer and N keep
// exact pixels at any size; what the X server shows, pixel for pixel.
TEST(WindowScreens, FullScreenFitsOrKeepsWholeScalesAsTheModeSays) {
    std::string dir = scratchdir("screens");
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --screenshot=" + dir + "/start.png /w"), 3);
    Rgb start = readpngrgb(dir + "/start.png");
    ASSERT_FALSE(start.empty());
    struct Case {
        int width, height;
        const char* args;
        common::ScaleMode mode;
        int x, y, w, h;  // where the picture must be
    } cases[] = {
        {1366, 768, "", common::ScaleMode::automatic, 171, 0, 1024, 768},
        {1366, 768, "--scale=integer", common::ScaleMode::integer, 363, 144, 640, 480},
        {1280, 800, "", common::ScaleMode::automatic, 107, 0, 1066, 800},
        {1920, 1080, "", common::ScaleMode::automatic, 320, 60, 1280, 960},
        {1920, 1080, "--scale=fit", common::ScaleMode::fit, 240, 0, 1440, 1080},
        {390, 844, "", common::ScaleMode::automatic, 0, 276, 390, 292},
    };
    for (const Case& c : cases) {
        std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height) + "x24";
        SCOPED_TRACE(screen + " " + c.args);
        common::Placement p = common::placepicture(c.width, c.height, c.mode);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        XServer x;
        std::string error;
        ASSERT_TRUE(x.start(error, false, screen.c_str())) << error;
        std::vector<uint32_t> want = screenful(c.width, c.height, start, c.mode);
        Program run({"DISPLAY=" + x.display()}, std::string("--quiet-screen --fullscreen ") + c.args + " /w", dir + "/stderr");
        std::vector<uint32_t> px;
        int width = 0, height = 0;
        bool ok = waitfor(20, [&] {
            Window w = x.findwindow();
            if (!w) return false;
            px = x.grab(w, width, height);
            return width == c.width && height == c.height && px == want;
        });
        EXPECT_TRUE(ok) << "the window (" << width << " x " << height << ") never showed the picture so";
        if (std::getenv("BOOTSHOW_SCREENS_DIR")) {  // for a person to look at
            std::string shot = std::string(std::getenv("BOOTSHOW_SCREENS_DIR")) + "/window-" + screen + c.args + ".ppm";
            FILE* f = std::fopen(shot.c_str(), "wb");
            std::fprintf(f, "P6 %d %d 255\n", width, height);
            for (uint32_t v : px) std::fputc(int(v >> 16), f), std::fputc(int(v >> 8 & 255), f), std::fputc(int(v & 255), f);
            std::fclose(f);
        }
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
    }
    fs::remove_all(dir);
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

// /K2 leaves the banner on the screen: the window keeps it, saying so in its
// title, until a key or its close, and the run ends with the show's status.
TEST_F(WindowRun, AfterK2TheBannerStaysUntilAKeyOrTheClose) {
    std::string frames = dir_ + "/reference";
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --frames=" + frames + " /k2"), 2);
    std::vector<NumberedFrame> f = readframes(frames);
    ASSERT_FALSE(f.empty());
    const Rgb& banner = f.back().rgb;
    const std::string ended = "bootshow: ended with status 2 (any key or close)";
    for (const char* how : {"key", "close"}) {
        SCOPED_TRACE(how);
        Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=1 --record=" + dir_ + "/run.gif /k2", dir_ + "/stderr");
        ASSERT_TRUE(waitfor(40, [&] { Window w = x_.findwindow(); return w && x_.title(w) == ended; }));
        EXPECT_TRUE(windowshows({&banner}, 5, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(run.running()) << "the window waits";
        if (std::string(how) == "key") type("key x");
        else x_.closewindow(x_.findwindow());
        EXPECT_EQ(run.wait(10), common::kStatusBanner);
        EXPECT_EQ(x_.findwindow(), 0u);
        DecodedGif gif = decodegif(dir_ + "/run.gif");
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_TRUE(gif.frames.back().canvas == banner);
        EXPECT_EQ(readfile(dir_ + "/stderr"), "");
    }
    // For scripts: the window closes as the show ends.
    Program run({"DISPLAY=" + x_.display()}, "--scale=1 --exit-at-end /k2", dir_ + "/stderr");
    EXPECT_EQ(run.wait(40), common::kStatusBanner);
    EXPECT_EQ(x_.findwindow(), 0u);
}

// SDL wakes its own wait for events (the /K2 window's, a pause's) with an
// event sent to the window on a second connection. A server that took it
// after the window's destruction on the first reported BadWindow of
// X_SendEvent at SDL_Quit, where Xlib's own handler was back: its report,
// and status 1 instead of the run's. A server slowed down while the machine
// is busy (./test's ctest) takes them in that order in a third of the runs.
TEST(WindowClose, TheRunEndsWithItsStatusAndNoReportWhenTheServerIsBehind) {
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(error, false, "1600x1200x24", 19)) << error;
    std::string dir = scratchdir("windowclose");
    struct Case {
        const char* args;
        const char* title;  // the window waits so
        int status;
    } cases[] = {
        {"--refresh=1000 /k2", "bootshow: ended with status 2 (any key or close)", common::kStatusBanner},
        {"/w", "bootshow: paused", common::kStatusClosed},
    };
    for (int round = 0; round < 4; round++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.args) + ", round " + std::to_string(round));
            Program run({"DISPLAY=" + x.display()}, std::string("--scale=1 ") + c.args, dir + "/stderr");
            if (std::string(c.title) == "bootshow: paused") {
                ASSERT_TRUE(waitfor(20, [&] { Window w = x.findwindow(); return w && x.title(w) == "bootshow: waiting for a key"; }));
                ASSERT_EQ(sh("DISPLAY=" + x.display() + " xdotool windowfocus --sync " + std::to_string(x.findwindow()) + " key Pause"), 0);
            }
            ASSERT_TRUE(waitfor(20, [&] { Window w = x.findwindow(); return w && x.title(w) == c.title; }));
            x.closewindow(x.findwindow());
            EXPECT_EQ(run.wait(10), c.status);
            EXPECT_EQ(readfile(dir + "/stderr"), "");
        }
    }
    fs::remove_all(dir);
}

TEST_F(WindowRun, SignalsEndTheRunWithCompleteOutputs) {
    struct Case {
        int sig, status;
    } cases[] = {{SIGINT, common::kStatusInterrupted}, {SIGTERM, common::kStatusTerminated}};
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
        EXPECT_EQ(listing(dir_), (std::vector<std::string>{"last.png", "run.gif", "stderr"})) << "no temporary files";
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
        {"--record=/proc/no/such/run.gif", common::kStatusCantCreate,
         "bootshow: cannot create /proc/no/such/run.gif: No such file or directory\n"},
    };
    {
        // The watch sees the window of a run that is not refused.
        x_.created();
        Program run({"DISPLAY=" + x_.display()}, "", dir_ + "/stderr");
        EXPECT_TRUE(waitfor(20, [&] { return x_.findwindow() != 0; }));
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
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

TEST(WindowKeys, HostKeysAreTheProgramsOwn) {
    using sdlwindow::HostKey;
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        HostKey key;
    } cases[] = {
        {SDLK_RETURN, KMOD_LALT, HostKey::fullscreen},
        {SDLK_KP_ENTER, KMOD_RALT, HostKey::fullscreen},
        {SDLK_F11, 0, HostKey::fullscreen},
        {SDLK_F5, KMOD_LCTRL, HostKey::save},
        {SDLK_PRINTSCREEN, 0, HostKey::save},
        {SDLK_PAUSE, 0, HostKey::pause},
        {SDLK_p, KMOD_LALT, HostKey::pause},
        {SDLK_RETURN, 0, HostKey::none},              // Enter is the show's
        {SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, HostKey::none},
        {SDLK_F5, 0, HostKey::none},                  // F5 alone is the show's
        {SDLK_p, 0, HostKey::none},
        {SDLK_p, KMOD_LCTRL, HostKey::none},          // Ctrl-P is code 16 for the show
        {SDLK_a, KMOD_LALT, HostKey::none},
    };
    for (const Case& c : cases) EXPECT_EQ(sdlwindow::hostkey(c.sym, c.mod), c.key) << SDL_GetKeyName(c.sym) << " " << c.mod;
}

TEST_F(WindowRun, AScaleLargerThanTheDesktopIsClampedWithOneLine) {
    std::string shot = dir_ + "/start.png";
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --screenshot=" + shot + " /w"), 3);
    Rgb start = readpngrgb(shot);
    Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=5 /w", dir_ + "/stderr");
    EXPECT_TRUE(windowshows({&start}, 20, 2));
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(10), common::kStatusTerminated);
    EXPECT_EQ(readfile(dir_ + "/stderr"),
              "bootshow: --scale=5 is larger than the desktop (1600 x 1200): the window opens at scale 2\n");
}

// Under a window manager, as on a desktop.
class ManagedWindowRun : public WindowRun {
protected:
    bool managed() const override { return true; }

    // Waits until the window's area is width x height (any, when 0) and shows the picture centred in it.
    ::testing::AssertionResult showscentred(const Rgb& picture, int width = 0, int height = 0, double seconds = 20) {
        int w = 0, h = 0;
        bool ok = waitfor(seconds, [&] {
            Window win = x_.findwindow();
            if (!win) return false;
            std::vector<uint32_t> px = x_.grab(win, w, h);
            return (!width || (w == width && h == height)) && centred(px, w, h, picture);
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window (" << w << " x " << h << ") did not show the picture centred"
                                             << (width ? " in " + std::to_string(width) + " x " + std::to_string(height) : "")
                                             << "; the program said: " << readfile(dir_ + "/stderr");
    }
    bool titled(const std::string& title, double seconds = 20) {
        return waitfor(seconds, [&] { Window w = x_.findwindow(); return w && x_.title(w) == title; });
    }
    Rgb startscreen() {
        std::string shot = dir_ + "/start.png";
        EXPECT_EQ(sh(BOOTSHOW_BIN " --headless --screenshot=" + shot + " /w"), 3);
        Rgb start = readpngrgb(shot);
        fs::remove(shot);
        return start;
    }
};

// The tests of the window's picture run with --quiet-screen, which keeps
// its bottom rows free of the messages (WindowMessages, below).

// Both roads: the window's own pixels, and a renderer at the vertical sync
// (on Xvfb, Mesa's software renderer paced by the server's own 60 Hz).
const char* const kRoads[] = {"--vsync=off", "--vsync=on"};

TEST_F(ManagedWindowRun, AltEnterAndF11ToggleFullScreenAndBackWithoutReachingTheShow) {
    Rgb start = startscreen();
    ASSERT_FALSE(start.empty());
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        Program run({"DISPLAY=" + x_.display()}, std::string(road) + " --quiet-screen --scale=1 /w", dir_ + "/stderr");
        ASSERT_TRUE(showscentred(start, 640, 480));
        for (const char* key : {"alt+Return", "F11"}) {
            SCOPED_TRACE(key);
            type(std::string("key ") + key);
            EXPECT_TRUE(showscentred(start, 1600, 1200)) << "full screen, at scale 2";
            type(std::string("key ") + key);
            EXPECT_TRUE(showscentred(start, 640, 480)) << "back in the window, at scale 1";
        }
        // The start screen ends at any key that reaches the show: none did.
        EXPECT_TRUE(titled("bootshow: waiting for a key"));
        EXPECT_TRUE(run.running());
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
        EXPECT_EQ(readfile(dir_ + "/stderr"), "");
    }
}

TEST_F(ManagedWindowRun, AResizeMaximiseAndTheManagersFullScreenRefitTheScale) {
    Rgb start = startscreen();
    ASSERT_FALSE(start.empty());
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        Program run({"DISPLAY=" + x_.display()}, std::string(road) + " --quiet-screen --scale=2 /w", dir_ + "/stderr");
        ASSERT_TRUE(showscentred(start, 1280, 960));
        std::string win = std::to_string(x_.findwindow());
        struct Size {
            int width, height;
        } sizes[] = {{700, 500}, {1500, 1100}, {640, 480}, {1300, 970}};
        for (const Size& z : sizes) {
            SCOPED_TRACE(std::to_string(z.width) + " x " + std::to_string(z.height));
            ASSERT_EQ(sh("DISPLAY=" + x_.display() + " xdotool windowsize " + win + " " + std::to_string(z.width) + " " +
                         std::to_string(z.height)),
                      0);
            EXPECT_TRUE(showscentred(start, z.width, z.height));
        }
        Window w = x_.findwindow();
        x_.wmstate(w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        EXPECT_TRUE(waitfor(20, [&] {
            XWindowAttributes a;
            return XGetWindowAttributes(x_.dpy(), w, &a) && a.width == 1600 && a.height > 1100;
        })) << "maximised";
        EXPECT_TRUE(showscentred(start)) << "maximised";
        x_.wmstate(w, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        EXPECT_TRUE(showscentred(start, 1300, 970)) << "restored";
        x_.wmstate(w, true, "_NET_WM_STATE_FULLSCREEN");
        EXPECT_TRUE(showscentred(start, 1600, 1200)) << "the window manager's full screen";
        x_.wmstate(w, false, "_NET_WM_STATE_FULLSCREEN");
        EXPECT_TRUE(showscentred(start, 1300, 970)) << "out of it";
        EXPECT_TRUE(run.running());
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
    }
}

TEST_F(ManagedWindowRun, CtrlF5AndPrintScreenSaveTheDisplayedPictureAsAnIndexedPng) {
    Rgb start = startscreen();
    ASSERT_FALSE(start.empty());
    Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=1 /w", dir_ + "/stderr", dir_);
    ASSERT_TRUE(showscentred(start, 640, 480));
    std::string lines;
    const char* keys[] = {"ctrl+F5", "Print"};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(keys[i]);
        char name[32];
        std::snprintf(name, sizeof name, "bootshow-%04d.png", i + 1);
        lines += "bootshow: the picture is in " + fs::canonical(dir_).string() + "/" + name + "\n";
        type(std::string("key ") + keys[i]);
        // The line comes once the file is whole.
        EXPECT_TRUE(waitfor(20, [&] { return readfile(dir_ + "/stderr") == lines; })) << readfile(dir_ + "/stderr");
        IndexedPng png;
        ASSERT_TRUE(readindexedpng(dir_ + "/" + name, png));
        EXPECT_EQ(png.width, 640);
        EXPECT_EQ(png.height, 480);
        EXPECT_EQ(png.depth, 8);
        EXPECT_EQ(png.colortype, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.palettesize, 256);
        Rgb saved = readpngrgb(dir_ + "/" + name);
        EXPECT_TRUE(saved == start);
        int w = 0, h = 0;
        std::vector<uint32_t> shown = x_.grab(x_.findwindow(), w, h);
        EXPECT_TRUE(centred(shown, w, h, saved)) << "the PNG is what the window shows";
    }
    EXPECT_TRUE(titled("bootshow: waiting for a key")) << "the keys did not reach the show";
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(10), common::kStatusTerminated);
}

TEST_F(ManagedWindowRun, PauseFreezesThePictureAndTheShowGoesOnWhereItStopped) {
    ASSERT_EQ(sh(BOOTSHOW_BIN " --headless --frames=" + dir_ + "/reference /k2"), 2);
    std::vector<NumberedFrame> ref = readframes(dir_ + "/reference");
    ASSERT_GT(ref.size(), 100u);

    Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=1 --exit-at-end --frames=" + dir_ + "/frames /k2", dir_ + "/stderr", dir_);
    ASSERT_TRUE(titled("bootshow: playing"));
    // Into the emblem: a picture with ink.
    ASSERT_TRUE(waitfor(20, [&] {
        int w = 0, h = 0;
        std::vector<uint32_t> px = x_.grab(x_.findwindow(), w, h);
        return std::count_if(px.begin(), px.end(), [](uint32_t c) { return c != 0; }) > 1000;
    }));
    type("key Pause");
    ASSERT_TRUE(titled("bootshow: paused", 10));
    int w = 0, h = 0;
    std::vector<uint32_t> frozen = x_.grab(x_.findwindow(), w, h);
    ASSERT_EQ(frozen.size(), 640u * 480);
    // Frozen for a measured time: 1.5 s are 90 retraces at 60 Hz.
    auto since = Clock::now();
    int looks = 0;
    while (Clock::now() - since < std::chrono::milliseconds(1500)) {
        EXPECT_TRUE(x_.grab(x_.findwindow(), w, h) == frozen) << "after " << looks << " looks";
        looks++;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The picture saved while paused is the frozen one.
    type("key ctrl+F5");
    EXPECT_TRUE(waitfor(20, [&] { return readfile(dir_ + "/stderr").find("bootshow-0001.png") != std::string::npos; }));
    EXPECT_TRUE(readpngrgb(dir_ + "/bootshow-0001.png") == Rgb(frozen.begin(), frozen.end()));
    type("key alt+p");
    EXPECT_TRUE(titled("bootshow: playing", 10));
    EXPECT_EQ(run.wait(40), 2);

    // The same pictures as the headless run, in the same order, none lost
    // and none added, and the clock stood still: the picture after the
    // frozen one came as many retraces after it as in the headless run (a
    // picture may stand for 30 there), give or take a few, not 90 more.
    std::vector<NumberedFrame> got = readframes(dir_ + "/frames");
    ASSERT_EQ(got.size(), ref.size());
    size_t at = got.size();
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_TRUE(got[i].rgb == ref[i].rgb) << "picture " << i << " (retrace " << got[i].retrace << ")";
        if (got[i].rgb == Rgb(frozen.begin(), frozen.end())) at = i;
    }
    ASSERT_LT(at + 1, got.size()) << "the frozen picture is one of the show's, not its last";
    EXPECT_LT(got[at + 1].retrace - got[at].retrace, ref[at + 1].retrace - ref[at].retrace + 29)
        << "the frozen picture is that of retrace " << ref[at].retrace << " of the headless run";
}

// A window destroyed by another client (xdotool windowclose) met Xlib's own
// error handler: its six-line BadWindow report, status 1, and no outputs.
TEST_F(ManagedWindowRun, LosingTheXConnectionOrTheWindowEndsTheRunWithCompleteOutputsAndStatus6) {
    enum How { killed, destroyed, servergone };
    struct Case {
        const char* what;
        How how;  // servergone: a server of this case's own, that the test does not talk to
        const char* road;
        const char* record;  // the recording's name; a video where the module is there
        const char* show;    // the show's options
    } cases[] = {{"the window killed", killed, "--vsync=off", "run.gif", ""},
                 {"the window killed, at the vertical sync", killed, "--vsync=on", "run.gif", ""},
                 {"the X server gone", servergone, "--vsync=off", "run.gif", ""},
                 {"the window destroyed", destroyed, "--vsync=off", "run.gif", " /k2"},
                 {"the window destroyed, at the vertical sync", destroyed, "--vsync=on", "run.gif", " /k2"},
                 {"the window destroyed while a video records", destroyed, "--vsync=off", "run.mkv", " /k2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool gif = std::string(c.record) == "run.gif";
#ifndef BOOTSHOW_VIDEO
        if (!gif) continue;
#endif
        std::string display = x_.display();
        pid_t server = -1;
        if (c.how == servergone) {
            server = startxvfb(display);
            ASSERT_FALSE(display.empty());
        }
        std::string record = dir_ + "/" + c.record, png = dir_ + "/last.png", frames = dir_ + "/frames";
        Program run({"DISPLAY=" + display},
                    std::string(c.road) + " --record=" + record + " --screenshot=" + png + " --frames=" + frames + c.show,
                    dir_ + "/stderr");
        // Into the emblem: the frames folder fills while the window shows them.
        ASSERT_TRUE(waitfor(30, [&] { return fs::exists(frames) && std::distance(fs::directory_iterator(frames), {}) > 30; }));
        std::string window = std::to_string(x_.findwindow());
        if (c.how == servergone) stopxvfb(server);
        else ASSERT_EQ(sh("DISPLAY=" + display + " xdotool " + (c.how == killed ? "windowkill " : "windowclose ") + window), 0);
        EXPECT_EQ(run.wait(20), common::kStatusLost);
        EXPECT_EQ(readfile(dir_ + "/stderr"),
                  c.how == destroyed ? "bootshow: the window was destroyed by another client of the display " + display + "\n"
                                     : "bootshow: the connection to the display " + display + " was lost\n");
        Rgb last = readpngrgb(png);
        std::vector<NumberedFrame> written = readframes(frames);
        ASSERT_FALSE(written.empty());
        EXPECT_TRUE(!last.empty() && written.back().rgb == last);
        if (gif) {
            DecodedGif decoded = decodegif(record);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_GT(decoded.frames.size(), 5u);
            EXPECT_TRUE(decoded.frames.back().canvas == last);
        } else {
            EXPECT_EQ(readfile(record).substr(0, 4), "\x1a\x45\xdf\xa3") << "a Matroska file, written whole";
        }
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
        for (auto& e : fs::directory_iterator(frames))
            if (e.path().extension() != ".png" && e.path().filename() != host::kFramesManifest)
                left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"frames", "last.png", c.record, "stderr"})) << "no temporary files";
        fs::remove_all(frames), fs::remove(record), fs::remove(png);
    }
}

// The line of an X protocol error that is not the window's loss names the
// request and the error, as Xlib's report did in six lines.
TEST_F(WindowRun, AProtocolErrorsLineNamesTheRequestAndTheError) {
    Display* dpy = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(dpy, nullptr);
    EXPECT_EQ(sdlwindow::protocolerror(dpy, BadAlloc, 72, 0, 0),
              "the display " + x_.display() + " refused X_PutImage: BadAlloc (insufficient resources for operation)");
    EXPECT_EQ(sdlwindow::protocolerror(dpy, BadWindow, 130, 3, 0x400002),
              "the display " + x_.display() + " refused an extension's request 130.3: BadWindow (invalid Window parameter)");
    XCloseDisplay(dpy);
}

// ---- the messages over the picture ----------------------------------------------

// What the window shows with a message: the screen as screenful has it and,
// over the bottom rows of the picture (the font's 16 rows and 4 above and
// below, at the picture's scale to the nearest whole), every level at 3/8 (a
// quarter and an eighth, each rounded down) and the text centred on them
// in white, in the show's 8 x 16 font; the text smaller where it would not
// fit with a glyph's width either side.
std::vector<uint32_t> withmessage(std::vector<uint32_t> screen, int width, int height, common::ScaleMode mode,
                                  const std::string& text) {
    common::Placement p = common::placepicture(width, height, mode);
    int k = std::max(1, (p.height + 240) / 480);
    int left = std::max(0, p.x), right = std::min(width, p.x + p.width), bottom = std::min(height, p.y + p.height);
    int top = std::max(std::max(0, p.y), bottom - 24 * k);
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            uint32_t& c = screen[size_t(y) * width + x];
            uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
            c = (r / 4 + r / 8) << 16 | (g / 4 + g / 8) << 8 | (b / 4 + b / 8);
        }
    int s = k;
    while (s > 1 && int(text.size() + 2) * 8 * s > right - left) s--;
    int x0 = left + (right - left - int(text.size()) * 8 * s) / 2, y0 = bottom - 12 * k - 8 * s;
    for (size_t i = 0; i < text.size(); i++) {
        uint8_t glyph[16];
        vpc::sbcsglyph(uint8_t(text[i]), glyph);
        for (int y = 0; y < 16 * s; y++)
            for (int x = 0; x < 8 * s; x++)
                if (glyph[y / s] & (0x80 >> (x / s))) screen[size_t(y0 + y) * width + x0 + int(i) * 8 * s + x] = 0xFFFFFF;
    }
    return screen;
}

class WindowMessages : public ManagedWindowRun {
protected:
    // Waits until the window is width x height and shows want; when it did, at.
    ::testing::AssertionResult showsnow(const std::vector<uint32_t>& want, int width, int height, const std::string& what,
                                        Clock::time_point* at = nullptr, double seconds = 20) {
        int w = 0, h = 0;
        bool ok = waitfor(seconds, [&] {
            Window win = x_.findwindow();
            if (!win) return false;
            std::vector<uint32_t> px = x_.grab(win, w, h);
            return w == width && h == height && px == want;
        });
        if (at) *at = Clock::now();
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window (" << w << " x " << h << ") never showed " << what;
    }
};

// Each message where and when it is due, and gone when it is not, exact to
// the pixel, on both roads; the outputs never have one.
TEST_F(WindowMessages, EachAppearsOverThePictureWhenDueAndGoes) {
    Rgb start = startscreen();
    ASSERT_FALSE(start.empty());
    auto window = [&](const std::string& text) {
        std::vector<uint32_t> plain = screenful(640, 480, start, common::ScaleMode::automatic);
        return text.empty() ? plain : withmessage(plain, 640, 480, common::ScaleMode::automatic, text);
    };
    auto full = [&](const std::string& text) {
        return withmessage(screenful(1600, 1200, start, common::ScaleMode::automatic), 1600, 1200,
                           common::ScaleMode::automatic, text);
    };
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        fs::remove(dir_ + "/bootshow-0001.png");
        Program run({"DISPLAY=" + x_.display()}, std::string(road) + " --scale=1 /w", dir_ + "/stderr", dir_);
        Clock::time_point shown, asked, saved, back;
        ASSERT_TRUE(showsnow(window(""), 640, 480, "the start screen", &shown));
        // The start screen waits for a key: three seconds later the window asks for one.
        ASSERT_TRUE(showsnow(window("Press a key"), 640, 480, "Press a key", &asked));
        EXPECT_GE(asked - shown, std::chrono::milliseconds(2500));
        type("key Pause");
        EXPECT_TRUE(showsnow(window("Paused"), 640, 480, "Paused"));
        // A notice stands for its time on the program's clock from the event
        // that brought it: a program or an X server kept from the CPU (a
        // loaded machine) shows it that much later, and for that much less.
        auto kept = [&](uint64_t since) { return std::chrono::nanoseconds(cpuwaited(run.pid()) + cpuwaited(x_.pid()) - since); };
        uint64_t before = cpuwaited(run.pid()) + cpuwaited(x_.pid());
        type("key ctrl+F5");
        ASSERT_TRUE(showsnow(window("Saved bootshow-0001.png"), 640, 480, "Saved bootshow-0001.png", &saved));
        // Two seconds, then Paused again; the picture saved has no message.
        EXPECT_TRUE(showsnow(window("Paused"), 640, 480, "Paused after Saved", &back));
        EXPECT_GE(back - saved + kept(before), std::chrono::milliseconds(1500));
        EXPECT_TRUE(readpngrgb(dir_ + "/bootshow-0001.png") == start);
        type("key Pause");
        EXPECT_TRUE(showsnow(window("Press a key"), 640, 480, "Press a key after the pause"));
        // Full screen: how to leave it, at the picture's scale, for three seconds.
        before = cpuwaited(run.pid()) + cpuwaited(x_.pid());
        type("key F11");
        ASSERT_TRUE(showsnow(full("Full screen: Alt+Enter or F11 to leave"), 1600, 1200, "the full-screen message", &shown));
        EXPECT_TRUE(showsnow(full("Press a key"), 1600, 1200, "Press a key in full screen", &back));
        EXPECT_GE(back - shown + kept(before), std::chrono::milliseconds(2500));
        type("key F11");
        EXPECT_TRUE(showsnow(window("Press a key"), 640, 480, "Press a key back in the window"));
        // A key ends the wait, and the message with it: the show plays on, its bottom rows black.
        type("key space");
        EXPECT_TRUE(titled("bootshow: playing"));
        EXPECT_TRUE(waitfor(5, [&] {
            int w = 0, h = 0;
            std::vector<uint32_t> px = x_.grab(x_.findwindow(), w, h);
            return w == 640 && h == 480 && std::all_of(px.end() - 640 * 24, px.end(), [](uint32_t c) { return c == 0; });
        })) << "the band is gone";
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(10), common::kStatusTerminated);
    }
}

TEST_F(WindowMessages, QuietScreenShowsNone) {
    Rgb start = startscreen();
    ASSERT_FALSE(start.empty());
    std::vector<uint32_t> plain = screenful(640, 480, start, common::ScaleMode::automatic);
    Program run({"DISPLAY=" + x_.display()}, "--quiet-screen --scale=1 /w", dir_ + "/stderr", dir_);
    ASSERT_TRUE(showsnow(plain, 640, 480, "the start screen"));
    auto stays = [&](const std::vector<uint32_t>& want, int width, int height, double seconds) {
        for (auto until = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < until;) {
            int w = 0, h = 0;
            if (x_.grab(x_.findwindow(), w, h) != want || w != width || h != height) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    };
    EXPECT_TRUE(stays(plain, 640, 480, 4)) << "no Press a key";
    type("key Pause");
    EXPECT_TRUE(titled("bootshow: paused"));
    type("key ctrl+F5");
    EXPECT_TRUE(waitfor(10, [&] { return fs::exists(dir_ + "/bootshow-0001.png"); }));
    EXPECT_TRUE(stays(plain, 640, 480, 1)) << "no Paused, no Saved";
    type("key F11");
    std::vector<uint32_t> full = screenful(1600, 1200, start, common::ScaleMode::automatic);
    EXPECT_TRUE(showsnow(full, 1600, 1200, "full screen without its message"));
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(10), common::kStatusTerminated);
}

// The recordings, the screenshot and the frames are the machine's pictures:
// a run whose window showed messages (Paused, Saved, Press a key after /K2)
// writes them byte for byte as the headless run does.
TEST_F(WindowMessages, RecordingsScreenshotsAndFramesNeverHaveThem) {
    std::string outputs = " --record=run.gif --screenshot=last.png --frames=frames /k2";
    fs::create_directories(dir_ + "/headless");
    fs::create_directories(dir_ + "/window");
    ASSERT_EQ(sh("cd " + dir_ + "/headless && " BOOTSHOW_BIN " --headless" + outputs), 2);
    std::vector<NumberedFrame> ref = readframes(dir_ + "/headless/frames");
    ASSERT_GT(ref.size(), 100u);
    Program run({"DISPLAY=" + x_.display()}, "--scale=1" + outputs, dir_ + "/stderr", dir_ + "/window");
    ASSERT_TRUE(waitfor(20, [&] {
        int w = 0, h = 0;
        std::vector<uint32_t> px = x_.grab(x_.findwindow(), w, h);
        return std::count_if(px.begin(), px.end(), [](uint32_t c) { return c != 0; }) > 1000;
    })) << "into the emblem";
    type("key Pause");
    int w = 0, h = 0;
    EXPECT_TRUE(waitfor(10, [&] {
        std::vector<uint32_t> px = x_.grab(x_.findwindow(), w, h);
        return w == 640 && h == 480 && std::count(px.end() - 640 * 24, px.end(), 0xFFFFFFu) > 50;
    })) << "Paused";
    type("key ctrl+F5");
    EXPECT_TRUE(waitfor(10, [&] { return readfile(dir_ + "/stderr").find("bootshow-0001.png") != std::string::npos; }));
    type("key Pause");
    ASSERT_TRUE(titled("bootshow: ended with status 2 (any key or close)", 40));
    EXPECT_TRUE(waitfor(10, [&] {
        std::vector<uint32_t> px = x_.grab(x_.findwindow(), w, h);
        return w == 640 && h == 480 && std::count(px.end() - 640 * 24, px.end(), 0xFFFFFFu) > 50;
    })) << "Press a key after /K2";
    type("key x");
    EXPECT_EQ(run.wait(10), common::kStatusBanner);

    EXPECT_EQ(readfile(dir_ + "/window/last.png"), readfile(dir_ + "/headless/last.png"));
    std::vector<std::string> names = listing(dir_ + "/headless/frames"), got = listing(dir_ + "/window/frames");
    ASSERT_EQ(got.size(), names.size());
    for (size_t i = 0; i < names.size(); i++) {
        if (fs::path(names[i]).extension() != ".png") continue;
        EXPECT_EQ(readfile(dir_ + "/window/frames/" + got[i]), readfile(dir_ + "/headless/frames/" + names[i])) << got[i];
    }
    // The GIF's frames last as the real-time run's retraces fell (a slow
    // build's may fall later than the headless run's): each is a picture of the show.
    std::set<Rgb> pictures;
    for (const NumberedFrame& f : ref) pictures.insert(f.rgb);
    DecodedGif gif = decodegif(dir_ + "/window/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    for (size_t i = 0; i < gif.frames.size(); i++) EXPECT_TRUE(pictures.count(gif.frames[i].canvas)) << "GIF frame " << i;
    EXPECT_TRUE(gif.frames.back().canvas == ref.back().rgb);
    EXPECT_TRUE(pictures.count(readpngrgb(dir_ + "/window/bootshow-0001.png"))) << "the picture saved is one of the show's";
}

}  // namespace
