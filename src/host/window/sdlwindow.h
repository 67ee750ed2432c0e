// The window module (bootshow-window.so): the host::Window of an SDL2
// window, which shows the display's pictures at a whole scale with sharp
// pixels, and the translation of the keys typed into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture.h"
#include "host/window.h"

struct SDL_Window;
struct SDL_Surface;

namespace sdlwindow {

bool startdesktop(std::string& why);
void stopdesktop();

// The DOS console bytes of typed text: ASCII as it is, other characters as
// Shift-JIS (two bytes for a double-byte character); what has no Shift-JIS
// code is dropped.
std::string textbytes(const std::string& utf8);
// The DOS console bytes of a key press (an SDL key code and its modifiers)
// that types no text: Enter 13, Backspace 8, Escape 27, Tab 9, Ctrl with a
// letter 1 to 26, function and cursor keys 0 and their scan code. Empty for
// every other key.
std::string keybytes(int32_t sym, uint16_t mod);

// The largest integer scale at which a width x height picture fits the
// area, at least 1; at most want when want is not 0.
uint32_t fitscale(int areawidth, int areaheight, uint32_t want);

class SdlWindow : public host::Window {
public:
    explicit SdlWindow(const host::WindowSettings& s) : settings_(s) {}
    ~SdlWindow() override { close(); }
    bool open(std::string& error) override;
    void close() override;
    bool isopen() const override { return window_ != nullptr; }
    void show(const vpc::Picture& pic) override;
    host::WindowEvents pump(int ms) override;
    void settitle(host::RunState state) override { (void)state; }
    uint32_t scale() const override { return scale_; }

private:
    void layout();
    void draw(const uint8_t* pix, const uint32_t* lut, int left, int top, int right, int bottom);

    host::WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    uint32_t chosenscale_ = 1;       // the scale the window was opened with
    uint32_t scale_ = 1;             // the scale that fits its surface
    int originx_ = 0, originy_ = 0;
    bool stale_ = true;              // the surface must be drawn whole
    std::vector<uint8_t> pixels_;    // the picture shown last
    uint8_t dac_[768] = {};
    uint32_t lut_[256] = {};         // its DAC in the surface's format
    common::IndexBoxes boxes_;       // where each index occurs in pixels_
};

}  // namespace sdlwindow
