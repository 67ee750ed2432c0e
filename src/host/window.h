// The show on a desktop: a window that shows the display's pictures and
// takes the keys typed into it. The window lives in a module of its own
// (bootshow-window.so, built from src/host/window/), which alone links SDL2:
// a run that opens no window loads none of the desktop's libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/scaling.h"
#include "pc/virt/vpc.h"

namespace host {

// What the window's title says the program is doing; ended: /K2 left the
// banner on the screen, and the window waits for a key or its close.
enum class RunState { playing, paused, waiting, holding, ended };

// What the user did in the window since the last look.
struct WindowEvents {
    std::string keys;     // the DOS console bytes of what was typed for the show
    bool closed = false;  // the window was closed
    int pauses = 0;       // Pause or Alt+P: the retrace clock stops, or goes on
    int saves = 0;        // Ctrl+F5 or Print Screen: save the displayed picture
    bool fullscreen = false;  // the window is in full screen now
};

// Whether pictures are presented at the display's vertical sync: where the
// desktop renders in hardware, always (where it can), or never.
enum class Vsync { automatic, on, off };

struct WindowSettings {
    uint32_t scale = 0;       // the scale the window opens at; 0: the largest that fits the desktop
    common::ScaleMode mode = common::ScaleMode::automatic;  // how the picture fills the window, whatever its size
    bool fullscreen = false;
    Vsync vsync = Vsync::automatic;
    // Called when the connection to the display is lost, with a line that
    // says so; it ends the run and does not return (finddesktop sets it).
    void (*lost)(const std::string& why) = nullptr;
};

class Window {
public:
    virtual ~Window() = default;
    // Opens the window (the adapter has set mode 0x101); false with a one-line error.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    // Brings the window up to the picture; only what changed is drawn.
    virtual void show(const vpc::Picture& pic) = 0;
    // The window's events so far; waits up to ms milliseconds for the first.
    virtual WindowEvents pump(int ms = 0) = 0;
    virtual void settitle(RunState state) = 0;
    // The message over the picture (common/messages.h), empty for none:
    // drawn at the next show, whether the picture changed or not.
    virtual void setmessage(const std::string& text) = 0;
    // The whole scale the picture is shown at now; 0 when it is fitted sharp to a size that is none.
    virtual uint32_t scale() const = 0;
};

// The window module's interface (host/module.h).
struct WindowModule {
    // SDL's video starts on the display the environment names (DISPLAY or
    // WAYLAND_DISPLAY). False when it does not, with why (empty when neither is set).
    bool (*startdesktop)(std::string& why);
    void (*stopdesktop)();
    Window* (*makewindow)(const WindowSettings& settings);
};
constexpr uint32_t kWindowModuleVersion = 4;

// A window on the desktop the environment names; null, with why (empty when
// no display is named), when there is none or the module cannot be loaded.
std::unique_ptr<Window> finddesktop(WindowSettings settings, std::string& why);
// Ends what finddesktop started, after the window has closed.
void stopdesktop();

}  // namespace host
