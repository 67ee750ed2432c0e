#include "host/window.h"

#include <cstdlib>

#include "host/module.h"

namespace host {

static const WindowModule* module;

static bool envset(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

std::unique_ptr<Window> finddesktop(const WindowSettings& settings, std::string& why) {
    why.clear();
    // No display named: nothing of the desktop is loaded.
    if (!envset("DISPLAY") && !envset("WAYLAND_DISPLAY")) return nullptr;
    module = static_cast<const WindowModule*>(loadmodule("window", kWindowModuleVersion, why));
    if (!module || !module->startdesktop(why)) return nullptr;
    return std::unique_ptr<Window>(module->makewindow(settings));
}

void stopdesktop() {
    if (module) module->stopdesktop();
}

}  // namespace host
