#include "host/window.h"

#include <cstdlib>

#include <cstdio>

#include "common/status.h"
#include "host/ending.h"
#include "host/module.h"

namespace host {

static const WindowModule* module;

static bool envset(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The connection to the display broke: the run ends at once, its outputs finished.
static void lostdisplay(const std::string& why) {
    std::fprintf(stderr, "bootshow: %s\n", why.c_str());
    endrun(common::kStatusLost);
}

std::unique_ptr<Window> finddesktop(WindowSettings settings, std::string& why) {
    why.clear();
    // No display named: nothing of the desktop is loaded.
    if (!envset("DISPLAY") && !envset("WAYLAND_DISPLAY")) return nullptr;
    module = static_cast<const WindowModule*>(loadmodule("window", kWindowModuleVersion, why));
    if (!module || !module->startdesktop(why)) return nullptr;
    settings.lost = lostdisplay;
    return std::unique_ptr<Window>(module->makewindow(settings));
}

void stopdesktop() {
    if (module) module->stopdesktop();
}

}  // namespace host
