// The window module's entry (host/module.h).
#include "host/window/sdlwindow.h"

// The caller owns the window: finddesktop puts it in a unique_ptr.
static host::Window* makewindow(const host::WindowSettings& settings) { return new sdlwindow::SdlWindow(settings); }

extern "C" const void* bootshow_module(uint32_t version) {
    // Static, because the host keeps the pointer for its later stopdesktop call.
    static const host::WindowModule api{sdlwindow::startdesktop, sdlwindow::stopdesktop, makewindow};
    return version == host::kWindowModuleVersion ? &api : nullptr;
}
