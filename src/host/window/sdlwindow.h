// The window module (bootshow-window.so): the host::Window of an SDL2
// window. It shows the display's pictures as common::placepicture places
// them in its area (a whole scale, or fitted sharp), centred on black, at the display's vertical sync
// where the desktop renders in hardware; it keeps the host keys to itself
// and gives the show the bytes of every other key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/picture.h"
#include "common/scaling.h"
#include "host/window.h"
#include "host/window/band.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;
struct SDL_Rect;
struct _XDisplay;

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

// The keys that are the program's own and never reach the show.
enum class HostKey { none, fullscreen, save, pause };
// Alt+Enter and F11 toggle full screen; Ctrl+F5 and Print Screen save the
// displayed picture; Pause and Alt+P stop the retrace clock or start it again.
HostKey hostkey(int32_t sym, uint16_t mod);

// The largest integer scale at which a width x height picture fits the
// area, at least 1; at most want when want is not 0.
uint32_t fitscale(int areawidth, int areaheight, uint32_t want);

// The line that an X protocol error ends the run with: the request that met
// it (its major and minor code) and the error; a BadWindow or BadDrawable of
// the open window says that another client destroyed it.
std::string protocolerror(_XDisplay* dpy, int code, int request, int minor, unsigned long resource);

// The window's title for the program's state.
const char* title(host::RunState state);

class SdlWindow : public host::Window {
public:
    // The settings' lost is called when the display's connection breaks, from then on.
    explicit SdlWindow(const host::WindowSettings& s);
    ~SdlWindow() override { close(); }
    bool open(std::string& error) override;
    void close() override;
    void show(const vpc::Picture& pic) override;
    host::WindowEvents pump(int ms) override;
    void settitle(host::RunState state) override;
    void setmessage(const std::string& text) override;
    uint32_t scale() const override { return scale_; }

private:
    uint32_t openingscale();
    bool wantvsync();
    void startrenderer();
    void layout();
    void togglefullscreen();
    void keydown(const SDL_KeyboardEvent& key, host::WindowEvents& events);
    void mapcolours(const uint8_t* dac, uint32_t* lut);
    uint32_t* surfacerow(int y);
    SDL_Rect paint(const uint8_t* pix, const uint32_t* lut, const common::Rect& r);
    SDL_Rect drawblocks(const uint8_t* pix, const uint32_t* lut, const common::Rect& r);
    void paintband(const uint8_t* pix, const uint32_t* lut);
    void showframe(const SDL_Rect& drawn, const SDL_Rect& band);

    host::WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    // One of two roads: the window's own pixels (X11's shared memory), or a
    // renderer that presents at the display's vertical sync.
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the 640 x 480 picture, for the renderer
    std::vector<uint32_t> rowbuf_;     // colours of a changed rectangle, for the texture
    int areaw_ = 0, areah_ = 0;        // the size of what the picture is shown in
    uint32_t scale_ = 1;               // the whole scale the picture is shown at; 0: fitted sharp
    int placew_ = 0, placeh_ = 0;      // the picture's size in the window
    std::unique_ptr<common::SharpScaler> sharp_;  // the tables for that size, when it is no whole scale
    std::vector<uint32_t> sharppixels_;           // the fitted picture, for the renderer's texture
    SDL_Texture* sharptexture_ = nullptr;         // of that size
    int originx_ = 0, originy_ = 0;    // where the picture's top left corner is in it
    bool stale_ = true;                // the window must be drawn whole
    Band band_;                        // where the message goes
    std::string message_;              // the message shown, empty for none
    bool bandstale_ = false;           // the band must be drawn again
    std::vector<uint32_t> bandpixels_; // the band as shown, for the renderer's texture
    SDL_Texture* bandtexture_ = nullptr;
    std::vector<uint8_t> pixels_;      // the picture shown last
    uint8_t dac_[768] = {};
    uint32_t lut_[256] = {};           // its DAC in the window's format
    common::IndexBoxes boxes_;         // where each index occurs in pixels_
    uint32_t openscale_ = 1;           // the scale the window opened at
    bool openedfull_ = false;          // it opened in full screen, as large as the desktop
    bool swallowtext_ = false;         // a host key types a letter that is not the show's
    host::RunState state_ = host::RunState::playing;
};

}  // namespace sdlwindow
