#include "host/window/sdlwindow.h"

#include <SDL.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/keys.h"
#include "host/output.h"

namespace sdlwindow {

static bool envset(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool startdesktop(std::string& why) {
    why.clear();
    bool x11 = envset("DISPLAY"), wayland = envset("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return false;
    // Only the display the environment names: another probe would print its own complaints.
    if (x11 != wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
    // Ctrl-C and SIGTERM are the program's own (host/signals.h), not a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own pixels where the system has them (X11's shared memory):
    // a GL renderer would cost more than the copy it saves, much more in software.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // SDL falls back to drivers that show nothing when it cannot reach the display.
    std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") {
        why = "SDL reaches no display, only its " + driver + " driver";
        SDL_Quit();
        return false;
    }
    return true;
}

void stopdesktop() { SDL_Quit(); }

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

// ---- the window ---------------------------------------------------------------

uint32_t fitscale(int areawidth, int areaheight, uint32_t want) {
    int fit = std::min(areawidth / vpc::kWidth, areaheight / vpc::kHeight);
    uint32_t scale = uint32_t(std::max(fit, 1));
    return want ? std::min(want, scale) : scale;
}

bool SdlWindow::open(std::string& error) {
    if (window_) return true;
    chosenscale_ = settings_.scale;
    if (!chosenscale_) {
        SDL_Rect desk;
        // Room for a title bar: the usable area includes none.
        chosenscale_ = SDL_GetDisplayUsableBounds(0, &desk) == 0 ? fitscale(desk.w, desk.h - 64, 0) : 1;
    }
    Uint32 flags = SDL_WINDOW_SHOWN | (settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int width = int(vpc::kWidth * chosenscale_), height = int(vpc::kHeight * chosenscale_);
    SDL_DisplayMode desktop;
    // Full screen from the start, also where no window manager makes it so.
    if (settings_.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) width = desktop.w, height = desktop.h;
    window_ = SDL_CreateWindow("bootshow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_StartTextInput();
    pixels_.assign(vpc::kPageBytes, 0);
    boxes_.forget();
    layout();
    return true;
}

void SdlWindow::close() {
    if (!window_) return;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    surface_ = nullptr;
}

void SdlWindow::layout() {
    surface_ = SDL_GetWindowSurface(window_);
    stale_ = true;
    if (!surface_) return;
    scale_ = fitscale(surface_->w, surface_->h, chosenscale_);
    originx_ = std::max(0, (surface_->w - int(vpc::kWidth * scale_)) / 2);
    originy_ = std::max(0, (surface_->h - int(vpc::kHeight * scale_)) / 2);
}

void SdlWindow::show(const vpc::Picture& pic) {
    if (!window_ || !surface_ || (!stale_ && !pic.changed)) return;
    bool samepixels = std::memcmp(pixels_.data(), pic.pixels, vpc::kPageBytes) == 0;
    if (!stale_ && samepixels && std::memcmp(dac_, pic.dac, sizeof dac_) == 0) return;
    uint32_t lut[256];
    for (int i = 0; i < 256; i++)
        lut[i] = SDL_MapRGB(surface_->format, host::dacto8(pic.dac[3 * i]), host::dacto8(pic.dac[3 * i + 1]),
                            host::dacto8(pic.dac[3 * i + 2]));
    common::Rect r{0, 0, vpc::kWidth - 1, vpc::kHeight - 1};
    if (stale_) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    else r = common::changedrect(pic.pixels, pixels_.data(), common::recolour(lut, lut_), boxes_);
    std::memcpy(dac_, pic.dac, sizeof dac_);
    std::memcpy(lut_, lut, sizeof lut_);
    if (!samepixels) {
        std::memcpy(pixels_.data(), pic.pixels, vpc::kPageBytes);
        boxes_.forget();
    }
    if (r.empty()) return;  // new levels, the same colours
    draw(pic.pixels, lut, r.left, r.top, r.right, r.bottom);
    if (stale_) {
        SDL_UpdateWindowSurface(window_);
        stale_ = false;
    } else {
        int s = int(scale_);
        SDL_Rect u{originx_ + r.left * s, originy_ + r.top * s, (r.right - r.left + 1) * s, (r.bottom - r.top + 1) * s};
        SDL_UpdateWindowSurfaceRects(window_, &u, 1);
    }
}

// Paints picture pixels [left, right] x [top, bottom] as scale x scale blocks.
void SdlWindow::draw(const uint8_t* pix, const uint32_t* lut, int left, int top, int right, int bottom) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    int bpp = surface_->format->BytesPerPixel, s = int(scale_);
    size_t rowbytes = size_t(right - left + 1) * s * bpp;
    for (int y = top; y <= bottom; y++) {
        uint8_t* first = static_cast<uint8_t*>(surface_->pixels) + size_t(originy_ + y * s) * surface_->pitch +
                         size_t(originx_ + left * s) * bpp;
        const uint8_t* src = pix + size_t(y) * vpc::kWidth;
        if (bpp == 4) {
            uint32_t* d = reinterpret_cast<uint32_t*>(first);
            for (int x = left; x <= right; x++)
                for (int i = 0; i < s; i++) *d++ = lut[src[x]];
        } else {
            uint8_t* d = first;
            for (int x = left; x <= right; x++)
                for (int i = 0; i < s; i++, d += bpp) std::memcpy(d, &lut[src[x]], size_t(bpp));  // little-endian
        }
        for (int i = 1; i < s; i++) std::memcpy(first + size_t(i) * surface_->pitch, first, rowbytes);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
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
            case SDL_KEYDOWN: events.keys += keybytes(e.key.keysym.sym, e.key.keysym.mod); break;
            case SDL_TEXTINPUT: events.keys += textbytes(e.text.text); break;
        }
    }
    return events;
}

}  // namespace sdlwindow
