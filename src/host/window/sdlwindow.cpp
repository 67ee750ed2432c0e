#include "host/window/sdlwindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <iconv.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/keys.h"
#include "common/status.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace sdlwindow {

static bool envset(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// ---- the desktop ----------------------------------------------------------------

static void (*onlost)(const std::string& why);  // the program's, from the window's settings
static bool lost = false;                       // the display is lost to the run: SDL must not touch it
static unsigned long ownwindow = 0;             // the X window of the open window, 0 when none
static unsigned long closedwindow = 0;          // the X window the program destroyed last

// The display is lost to the run: it ends here, through the program's
// ending, which finishes the outputs and touches the display no more.
[[noreturn]] static void losedisplay(const std::string& why) {
    lost = true;
    if (onlost) onlost(why);
    std::fprintf(stderr, "bootshow: %s\n", why.c_str());
    std::_Exit(common::kStatusLost);
}

// Xlib calls this when the connection to the X server breaks (the window
// was killed, the server ended). Returning would let Xlib end the process
// with status 1, which means a refused adapter, and leave the outputs
// unfinished.
static int connectionlost(Display* dpy) {
    losedisplay(std::string("the connection to the display ") + DisplayString(dpy) + " was lost");
}

std::string protocolerror(Display* dpy, int code, int request, int minor, unsigned long resource) {
    std::string where = DisplayString(dpy);
    if ((code == BadWindow || code == BadDrawable) && resource == ownwindow && ownwindow != 0)
        return "the window was destroyed by another client of the display " + where;
    // An extension's request has no name Xlib could look up without a request of its own.
    char text[128] = "", name[128] = "", number[16];
    XGetErrorText(dpy, code, text, sizeof text);
    std::snprintf(number, sizeof number, "%d", request);
    XGetErrorDatabaseText(dpy, "XRequest", number, "", name, sizeof name);
    std::string what = *name ? name : "an extension's request " + std::to_string(request) + "." + std::to_string(minor);
    return "the display " + where + " refused " + what + ": " + text;
}

// Xlib calls this for an X protocol error that no one expected (SDL sets
// its own while it tries what may fail). Xlib's own prints a six-line
// report and ends the process with status 1; SDL's passes it on to that.
static int requestrefused(Display* dpy, XErrorEvent* e) {
    // A request that named the window after the program destroyed it lost
    // nothing: SDL wakes its own event wait with an event sent to the window
    // on a second connection, which the server may take after the window's
    // destruction on the first, and the error then comes at SDL_Quit.
    bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (gone && closedwindow != 0 && e->resourceid == closedwindow) return 0;
    losedisplay(protocolerror(dpy, e->error_code, e->request_code, e->minor_code, e->resourceid));
}

// Why SDL could not start on the display the environment names.
static std::string whynot(bool x11) {
    if (x11) {
        if (Display* dpy = XOpenDisplay(nullptr)) {
            XCloseDisplay(dpy);
            return SDL_GetError();
        }
        return std::string("cannot open the display ") + std::getenv("DISPLAY");
    }
    return std::string("cannot open the Wayland display ") + std::getenv("WAYLAND_DISPLAY");
}

bool startdesktop(std::string& why) {
    why.clear();
    bool x11 = envset("DISPLAY"), wayland = envset("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return false;
    // Only the display the environment names: another probe would print its own complaints.
    if (x11 != wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
    // Before SDL's start: SDL keeps the handler it finds and puts it back at
    // SDL_Quit, before it closes its connections, whose last errors then
    // come to this one instead of Xlib's (a six-line report and status 1).
    if (x11) XSetErrorHandler(requestrefused);
    // Ctrl-C and SIGTERM are the program's own (host/signals.h), not a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own pixels where the system has them (X11's shared memory)
    // when there is no renderer: SDL's would cost more than the copy it saves.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Full screen is the program's to leave: not when the window loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = whynot(x11);
        return false;
    }
    // SDL falls back to drivers that show nothing when it cannot reach the display.
    std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") {
        why = "SDL reaches no display, only its " + driver + " driver";
        SDL_Quit();
        return false;
    }
    if (driver == "x11") {
        XSetIOErrorHandler(connectionlost);
        XSetErrorHandler(requestrefused);
    }
    return true;
}

void stopdesktop() {
    if (!lost) SDL_Quit();
}

// ---- keys -------------------------------------------------------------------

static size_t utf8length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte: skipped below
}

std::string textbytes(const std::string& utf8) {
    static iconv_t toshiftjis = iconv_open("CP932", "UTF-8");
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        uint8_t lead = uint8_t(utf8[i]);
        size_t len = std::min(utf8length(lead), utf8.size() - i);
        if (lead < 0x80) {
            out += char(lead);
        } else if (toshiftjis != iconv_t(-1) && len > 1) {
            char in[4], sjis[8];
            std::memcpy(in, utf8.data() + i, len);
            char* src = in;
            char* dst = sjis;
            size_t inleft = len, outleft = sizeof sjis;
            if (iconv(toshiftjis, &src, &inleft, &dst, &outleft) != size_t(-1))
                out.append(sjis, size_t(dst - sjis));
            iconv(toshiftjis, nullptr, nullptr, nullptr, nullptr);
        }
        i += len;
    }
    return out;
}

struct ExtendedKey {
    SDL_Keycode sym;
    const char* name;  // as the key script names it
};

static const ExtendedKey kExtended[] = {
    {SDLK_F1, "F1"},       {SDLK_F2, "F2"},         {SDLK_F3, "F3"},         {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},       {SDLK_F6, "F6"},         {SDLK_F7, "F7"},         {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},       {SDLK_F10, "F10"},       {SDLK_F11, "F11"},       {SDLK_F12, "F12"},
    {SDLK_UP, "Up"},       {SDLK_DOWN, "Down"},     {SDLK_LEFT, "Left"},     {SDLK_RIGHT, "Right"},
    {SDLK_HOME, "Home"},   {SDLK_END, "End"},       {SDLK_PAGEUP, "PgUp"},   {SDLK_PAGEDOWN, "PgDn"},
    {SDLK_INSERT, "Ins"},  {SDLK_DELETE, "Del"},
};

// The keypad's cursor keys while Num Lock is off.
static const ExtendedKey kKeypad[] = {
    {SDLK_KP_8, "Up"},   {SDLK_KP_2, "Down"}, {SDLK_KP_4, "Left"}, {SDLK_KP_6, "Right"}, {SDLK_KP_7, "Home"},
    {SDLK_KP_1, "End"},  {SDLK_KP_9, "PgUp"}, {SDLK_KP_3, "PgDn"}, {SDLK_KP_0, "Ins"},   {SDLK_KP_PERIOD, "Del"},
};

std::string keybytes(int32_t sym, uint16_t mod) {
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return "\r";
        case SDLK_BACKSPACE: return "\b";
        case SDLK_ESCAPE: return "\x1b";
        case SDLK_TAB: return "\t";
    }
    for (const ExtendedKey& k : kExtended)
        if (k.sym == sym) return common::extendedkey(k.name);
    if (!(mod & KMOD_NUM))
        for (const ExtendedKey& k : kKeypad)
            if (k.sym == sym) return common::extendedkey(k.name);
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= 'a' && sym <= 'z') return std::string(1, char(sym - 'a' + 1));
    return {};
}


HostKey hostkey(int32_t sym, uint16_t mod) {
    bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return alt && !ctrl ? HostKey::fullscreen : HostKey::none;
        case SDLK_F11: return HostKey::fullscreen;
        case SDLK_F5: return ctrl ? HostKey::save : HostKey::none;
        case SDLK_PRINTSCREEN: return HostKey::save;
        case SDLK_PAUSE: return HostKey::pause;
        case SDLK_p: return alt && !ctrl ? HostKey::pause : HostKey::none;
    }
    return HostKey::none;
}

const char* title(host::RunState state) {
    switch (state) {
        case host::RunState::paused: return "bootshow: paused";
        case host::RunState::waiting: return "bootshow: waiting for a key";
        case host::RunState::holding: return "bootshow: holding";
        case host::RunState::ended: {
            static const std::string ended =
                "bootshow: ended with status " + std::to_string(common::kStatusBanner) + " (any key or close)";
            return ended.c_str();
        }
        case host::RunState::playing: break;
    }
    return "bootshow: playing";
}



// ---- the window ---------------------------------------------------------------

uint32_t fitscale(int areawidth, int areaheight, uint32_t want) {
    return common::placepicture(areawidth, areaheight, common::ScaleMode::integer, want).scale;
}

SdlWindow::SdlWindow(const host::WindowSettings& s) : settings_(s) { onlost = s.lost; }

// The scale the window opens at: --scale=N, or the largest that fits the desktop.
uint32_t SdlWindow::openingscale() {
    SDL_Rect desk;
    if (SDL_GetDisplayUsableBounds(0, &desk) != 0) return settings_.scale ? settings_.scale : 1;
    uint32_t fit = fitscale(desk.w, desk.h - 64, 0);  // room for a title bar: the usable area includes none
    if (settings_.scale > fit)
        std::fprintf(stderr, "bootshow: --scale=%u is larger than the desktop (%d x %d): the window opens at scale %u\n",
                     settings_.scale, desk.w, desk.h, fit);
    return settings_.scale ? std::min(settings_.scale, fit) : fit;
}

// A renderer at the vertical sync where the desktop renders in hardware: an
// X server with direct rendering (DRI3 or DRI2), or Wayland. In software
// (Xvfb, a remote display) it costs far more than the window's own pixels.
bool SdlWindow::wantvsync() {
    if (settings_.vsync != host::Vsync::automatic) return settings_.vsync == host::Vsync::on;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info)) return false;
    if (info.subsystem == SDL_SYSWM_WAYLAND) return true;
    if (info.subsystem != SDL_SYSWM_X11) return false;
    int op, event, error;
    return XQueryExtension(info.info.x11.display, "DRI3", &op, &event, &error) ||
           XQueryExtension(info.info.x11.display, "DRI2", &op, &event, &error);
}

// The GL libraries a renderer loaded stay loaded to the end of the process:
// unloaded at exit, as SDL and the driver would, the memory they keep for
// the process would be a leak of no library's that a sanitizer build could
// not tell from one of ours.
static void keeploaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void SdlWindow::startrenderer() {
    if (!wantvsync()) return;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC))
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, vpc::kWidth, vpc::kHeight);
    if (texture_) {
        keeploaded();
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        // The first present costs most (a software renderer builds its code): now, while the window opens.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    if (settings_.vsync == host::Vsync::on)
        std::fprintf(stderr, "bootshow: the display offers no vertical sync (%s): pictures are shown as they come\n",
                     renderer_ ? "its renderer has none" : SDL_GetError());
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

bool SdlWindow::open(std::string& error) {
    if (window_) return true;
    uint32_t scale = openscale_ = openingscale();
    openedfull_ = settings_.fullscreen;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int width = int(vpc::kWidth * scale), height = int(vpc::kHeight * scale);
    SDL_DisplayMode desktop;
    // Full screen from the start, also where no window manager makes it so.
    if (settings_.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) width = desktop.w, height = desktop.h;
    window_ = SDL_CreateWindow(title(state_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, vpc::kWidth, vpc::kHeight);
    startrenderer();
    // After the renderer: an OpenGL one makes the X window again, of its visual.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) ownwindow = info.info.x11.window;
    SDL_ShowWindow(window_);
    SDL_StartTextInput();
    pixels_.assign(vpc::kPageBytes, 0);
    boxes_.forget();
    layout();
    return true;
}

void SdlWindow::close() {
    if (!window_) return;
    if (!lost) {
        if (sharptexture_) SDL_DestroyTexture(sharptexture_);
        if (bandtexture_) SDL_DestroyTexture(bandtexture_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    sharptexture_ = nullptr;
    bandtexture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    closedwindow = ownwindow;
    ownwindow = 0;
    surface_ = nullptr;
}

void SdlWindow::settitle(host::RunState state) {
    if (state == state_) return;
    state_ = state;
    if (window_) SDL_SetWindowTitle(window_, title(state));
}

// After any change of the window's size (a resize, maximise, full screen):
// the picture placed in its area by the scaling mode, drawn whole at the next picture.
void SdlWindow::layout() {
    stale_ = true;
    if (renderer_) {
        if (SDL_GetRendererOutputSize(renderer_, &areaw_, &areah_) != 0) return;
    } else {
        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) return;
        areaw_ = surface_->w, areah_ = surface_->h;
    }
    common::Placement p = common::placepicture(areaw_, areah_, settings_.mode);
    // The window's own pixels are fitted sharp only at 32 bits a pixel; else a whole scale.
    bool sharpable = renderer_ || surface_->format->BytesPerPixel == 4;
    if (!p.scale && !sharpable) p = common::placepicture(areaw_, areah_, common::ScaleMode::integer);
    if (!p.scale) {
        if (!sharp_) sharp_ = std::make_unique<common::SharpScaler>();
        if (!common::sharpsetup(*sharp_, p.width, p.height)) p = common::placepicture(areaw_, areah_, common::ScaleMode::integer);
    }
    scale_ = p.scale;
    originx_ = p.x, originy_ = p.y, placew_ = p.width, placeh_ = p.height;
    if (sharptexture_) SDL_DestroyTexture(sharptexture_);
    sharptexture_ = nullptr;
    if (!scale_ && renderer_) {
        sharppixels_.assign(size_t(placew_) * placeh_, 0);
        sharptexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, placew_, placeh_);
    }
    // The message band over the picture's bottom rows; the window's own
    // pixels take it at 32 bits a pixel only.
    band_ = placeband(areaw_, areah_, originx_, originy_, placew_, placeh_);
    if (!renderer_ && surface_->format->BytesPerPixel != 4) band_ = Band{};
    if (bandtexture_) SDL_DestroyTexture(bandtexture_);
    bandtexture_ = nullptr;
    if (renderer_ && !band_.empty()) {
        int w = band_.right - band_.left, h = band_.bottom - band_.top;
        bandpixels_.assign(size_t(w) * h, 0);
        bandtexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (bandtexture_) SDL_SetTextureBlendMode(bandtexture_, SDL_BLENDMODE_NONE);
    }
}

void SdlWindow::togglefullscreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // A window opened in full screen was made as large as the desktop: out of it, it takes its scale's size.
    if (full && openedfull_) SDL_SetWindowSize(window_, int(vpc::kWidth * openscale_), int(vpc::kHeight * openscale_));
    openedfull_ = false;
    layout();
}

void SdlWindow::mapcolours(const uint8_t* dac, uint32_t* lut) {
    if (renderer_) return vpc::dacrgb(dac, "BGRA", reinterpret_cast<uint8_t*>(lut));  // the texture's bytes
    uint8_t rgb[256][3];
    vpc::dacrgb(dac, "RGB", rgb[0]);
    for (int i = 0; i < 256; i++) lut[i] = SDL_MapRGB(surface_->format, rgb[i][0], rgb[i][1], rgb[i][2]);
}

void SdlWindow::show(const vpc::Picture& pic) {
    if (!window_ || (!renderer_ && !surface_)) return;
    // A stale window is drawn whole; its copy of the picture still follows the picture's bytes.
    vpc::Difference d = vpc::difference(stale_ ? vpc::Picture{pic.pixels, pic.dac, true} : pic, pixels_.data(), dac_);
    if (!stale_ && !d.any() && !bandstale_) return;
    uint32_t lut[256];
    mapcolours(pic.dac, lut);
    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    if (!stale_)
        r = d.any() ? common::changedrect(pic.pixels, pixels_.data(), common::recolour(lut, lut_), boxes_)
                    : common::Rect{0, 0, -1, -1};
    std::memcpy(dac_, pic.dac, sizeof dac_);
    std::memcpy(lut_, lut, sizeof lut_);
    if (d.pixels) {
        std::memcpy(pixels_.data(), pic.pixels, vpc::kPageBytes);
        boxes_.forget();
    }
    if (r.empty() && !bandstale_) return;  // new levels, the same colours
    if (renderer_ && !scale_ && !sharptexture_) return;
    if (stale_ && surface_) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    SDL_Rect drawn = r.empty() ? SDL_Rect{0, 0, 0, 0} : paint(pic.pixels, lut, r);
    SDL_Rect band{band_.left, band_.top, band_.right - band_.left, band_.bottom - band_.top};
    // The band is drawn again where the picture under it changed, and when its text did.
    bool underband = !message_.empty() && (stale_ || SDL_HasIntersection(&drawn, &band));
    bool redrawband = !band_.empty() && (bandstale_ || underband);
    if (redrawband) paintband(pic.pixels, lut);
    showframe(drawn, redrawband ? band : SDL_Rect{0, 0, 0, 0});
    stale_ = bandstale_ = false;
}

void SdlWindow::setmessage(const std::string& text) {
    if (text == message_) return;
    message_ = text;
    bandstale_ = true;
}

// The window's pixels of row y of the window's own pixels, 4 bytes each.
uint32_t* SdlWindow::surfacerow(int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch);
}

// Picture pixels r in the window's pixels or the renderer's texture, as
// they are to be shown: a whole scale's blocks, or fitted sharp
// (common::sharpdraw); the window's rectangle that they changed.
SDL_Rect SdlWindow::paint(const uint8_t* pix, const uint32_t* lut, const common::Rect& r) {
    if (!scale_) {
        uint32_t* out = renderer_ ? sharppixels_.data() : surfacerow(originy_) + originx_;
        int pitch = renderer_ ? placew_ : surface_->pitch / 4;
        if (!renderer_ && SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return SDL_Rect{0, 0, 0, 0};
        common::SharpRect d = common::sharpdraw(*sharp_, pix, lut, r.left, r.top, r.right, r.bottom, out, pitch);
        if (!renderer_ && SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        if (d.right < d.left) return SDL_Rect{0, 0, 0, 0};
        SDL_Rect changed{d.left, d.top, d.right - d.left + 1, d.bottom - d.top + 1};
        if (renderer_)
            SDL_UpdateTexture(sharptexture_, &changed, sharppixels_.data() + size_t(d.top) * placew_ + d.left, placew_ * 4);
        return SDL_Rect{originx_ + changed.x, originy_ + changed.y, changed.w, changed.h};
    }
    if (renderer_) {
        int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        rowbuf_.resize(size_t(w) * h);
        for (int y = 0; y < h; y++) {
            const uint8_t* src = pix + size_t(r.top + y) * vpc::kWidth + r.left;
            uint32_t* dst = rowbuf_.data() + size_t(y) * w;
            for (int x = 0; x < w; x++) dst[x] = lut[src[x]];
        }
        SDL_Rect changed{r.left, r.top, w, h};
        SDL_UpdateTexture(texture_, &changed, rowbuf_.data(), w * 4);
        int s = int(scale_);
        return SDL_Rect{originx_ + r.left * s, originy_ + r.top * s, w * s, h * s};
    }
    return drawblocks(pix, lut, r);
}

// The window's own pixels: picture pixels r as scale x scale blocks. A
// window smaller than the picture (at scale 1) shows what of it fits.
SDL_Rect SdlWindow::drawblocks(const uint8_t* pix, const uint32_t* lut, const common::Rect& whole) {
    int s = int(scale_);
    common::Rect r = whole;
    r.left = std::max(r.left, -originx_), r.top = std::max(r.top, -originy_);
    r.right = std::min(r.right, (areaw_ - originx_) / s - 1), r.bottom = std::min(r.bottom, (areah_ - originy_) / s - 1);
    if (r.left > r.right || r.top > r.bottom) return SDL_Rect{0, 0, 0, 0};
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return SDL_Rect{0, 0, 0, 0};
    int bpp = surface_->format->BytesPerPixel;
    size_t rowbytes = size_t(r.right - r.left + 1) * s * bpp;
    for (int y = r.top; y <= r.bottom; y++) {
        uint8_t* first = static_cast<uint8_t*>(surface_->pixels) + size_t(originy_ + y * s) * surface_->pitch +
                         size_t(originx_ + r.left * s) * bpp;
        const uint8_t* src = pix + size_t(y) * vpc::kWidth;
        if (bpp == 4) {
            uint32_t* d = reinterpret_cast<uint32_t*>(first);
            for (int x = r.left; x <= r.right; x++)
                for (int i = 0; i < s; i++) *d++ = lut[src[x]];
        } else {
            uint8_t* d = first;
            for (int x = r.left; x <= r.right; x++)
                for (int i = 0; i < s; i++, d += bpp) std::memcpy(d, &lut[src[x]], size_t(bpp));  // little-endian
        }
        for (int i = 1; i < s; i++) std::memcpy(first + size_t(i) * surface_->pitch, first, rowbytes);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    return SDL_Rect{originx_ + r.left * s, originy_ + r.top * s, (r.right - r.left + 1) * s, (r.bottom - r.top + 1) * s};
}

// The band as it is to be shown: the picture under it as the window shows
// it (in the window's own pixels, drawn again; for the renderer, a texture
// of its own), and the message over that.
void SdlWindow::paintband(const uint8_t* pix, const uint32_t* lut) {
    int w = band_.right - band_.left, h = band_.bottom - band_.top;
    if (renderer_) {
        if (!bandtexture_) return;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int px = band_.left + x - originx_, py = band_.top + y - originy_;
                bandpixels_[size_t(y) * w + x] = scale_ ? lut[pix[size_t(py / int(scale_)) * vpc::kWidth + px / int(scale_)]]
                                                        : sharppixels_[size_t(py) * placew_ + px];
            }
        if (!message_.empty()) drawband(band_, message_, bandpixels_.data(), w);
        SDL_UpdateTexture(bandtexture_, nullptr, bandpixels_.data(), w * 4);
        return;
    }
    // The picture's rows that reach the band's, drawn again as they are.
    int first = band_.top - originy_, last = band_.bottom - 1 - originy_;
    common::Rect rows{0, 0, vpc::kWidth - 1, 0};
    if (scale_) {
        rows.top = first / int(scale_), rows.bottom = last / int(scale_);
    } else {
        rows.top = sharp_->rows[first].from;
        rows.bottom = std::min(int(vpc::kHeight) - 1, int(sharp_->rows[last].from) + 1);
    }
    paint(pix, lut, rows);
    if (message_.empty()) return;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    drawband(band_, message_, surfacerow(band_.top) + band_.left, surface_->pitch / 4);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

// Shows what was drawn: the window's own pixels of the picture's rectangle
// drawn and the band's (the whole window when it was stale), or the
// renderer's frame, presented at the next vertical sync.
void SdlWindow::showframe(const SDL_Rect& drawn, const SDL_Rect& band) {
    if (renderer_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (scale_) {
            int s = int(scale_);
            SDL_Rect where{originx_, originy_, vpc::kWidth * s, vpc::kHeight * s};
            SDL_RenderCopy(renderer_, texture_, nullptr, &where);
        } else {
            SDL_Rect where{originx_, originy_, placew_, placeh_};
            SDL_RenderCopy(renderer_, sharptexture_, nullptr, &where);
        }
        if (!message_.empty() && bandtexture_) {
            SDL_Rect where{band_.left, band_.top, band_.right - band_.left, band_.bottom - band_.top};
            SDL_RenderCopy(renderer_, bandtexture_, nullptr, &where);
        }
        SDL_RenderPresent(renderer_);
        return;
    }
    if (stale_) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    SDL_Rect rects[2];
    int n = 0;
    if (drawn.w > 0) rects[n++] = drawn;
    if (band.w > 0) rects[n++] = band;
    if (n) SDL_UpdateWindowSurfaceRects(window_, rects, n);
}

void SdlWindow::keydown(const SDL_KeyboardEvent& key, host::WindowEvents& events) {
    HostKey h = hostkey(key.keysym.sym, key.keysym.mod);
    // The text event that follows a host key (Alt+P's "p") is not the show's either.
    swallowtext_ = h != HostKey::none && key.keysym.sym >= 0x20 && key.keysym.sym < 0x7F;
    if (h == HostKey::none) {
        events.keys += keybytes(key.keysym.sym, key.keysym.mod);
        return;
    }
    if (key.repeat) return;
    if (h == HostKey::fullscreen) togglefullscreen();
    if (h == HostKey::save) events.saves++;
    if (h == HostKey::pause) events.pauses++;
}

host::WindowEvents SdlWindow::pump(int ms) {
    host::WindowEvents events;
    if (!window_) return events;
    SDL_Event e;
    for (bool first = true; first && ms > 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_PollEvent(&e); first = false) {
        switch (e.type) {
            case SDL_QUIT: events.closed = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.closed = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    layout();
                break;
            case SDL_KEYDOWN: keydown(e.key, events); break;
            case SDL_TEXTINPUT:
                if (!swallowtext_) events.keys += textbytes(e.text.text);
                swallowtext_ = false;
                break;
        }
    }
    events.fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    return events;
}

}  // namespace sdlwindow
