// The window in a module of its own: a run without a window loads nothing of
// the desktop, a missing module is said in one line and the run goes on
// headless, and an installed program finds its module in the install's
// library folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/harness.h"
#include "tests/recording.h"
#include "tests/xvfb.h"

namespace fs = std::filesystem;

namespace {

bool anydesktop(const std::set<std::string>& names, std::string& which) {
    for (const std::string& n : names)
        for (const char* desktop : {"libSDL2", "libX11", "libxcb", "libwayland", "libGL", "bootshow-window"})
            if (n.rfind(desktop, 0) == 0) return which = n, true;
    return false;
}

TEST(WindowModule, AHeadlessRunLoadsNothingOfTheDesktop) {
    std::string dir = scratchdir("module-headless");
    const char* envs[] = {"env -u DISPLAY -u WAYLAND_DISPLAY", "env -u WAYLAND_DISPLAY DISPLAY=:0"};
    for (const char* env : envs) {
        SCOPED_TRACE(env);
        // --headless with a display named too: the window is not wanted, so its module is never loaded.
        Outcome r = shell(std::string(env) + " LD_DEBUG=files " BOOTSHOW_BIN " --headless --screenshot=" + dir + "/last.png /k1");
        EXPECT_EQ(r.status, 0);
        std::set<std::string> names = loaded(r.err);
        EXPECT_TRUE(names.count("libpng16.so.16")) << "the report lists what was loaded";
        std::string which;
        EXPECT_FALSE(anydesktop(names, which)) << which;
    }
    fs::remove_all(dir);
}

TEST(WindowModule, AMissingModuleIsSaidInOneLineAndTheRunGoesOnHeadless) {
    std::string dir = scratchdir("module-missing");
    fs::copy_file(BOOTSHOW_BIN, dir + "/bootshow");
    std::string lib = (fs::path(dir) / BOOTSHOW_MODULE_RELDIR).lexically_normal();
    struct Case {
        const char* what;
        std::string module;  // what lies where the module would, or nothing
        std::string line;
    } cases[] = {
        {"missing", "", "bootshow: no window (bootshow-window.so is neither beside the program (" + dir + ") nor in " + lib +
                            "): playing headless\n"},
        {"another library", "/usr/lib/x86_64-linux-gnu/libgif.so.7",
         "bootshow: no window (" + dir + "/bootshow-window.so is not a module of bootshow): playing headless\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir + "/bootshow-window.so");
        if (!c.module.empty()) {
            if (!fs::exists(c.module)) continue;
            fs::copy_file(c.module, dir + "/bootshow-window.so");
        }
        Outcome r = shell("env -u WAYLAND_DISPLAY DISPLAY=:0 " + dir + "/bootshow --screenshot=" + dir + "/last.png /k1");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line);
        EXPECT_TRUE(fs::exists(dir + "/last.png"));
        fs::remove(dir + "/last.png");
    }
    fs::remove_all(dir);
}

TEST(WindowModule, ADisplayThatCannotBeOpenedIsNamed) {
    std::string dir = scratchdir("module-nodisplay");
    // No server listens on display 4321 (the tests' own servers take the first free numbers).
    Outcome r = shell("env -u WAYLAND_DISPLAY DISPLAY=:4321 " BOOTSHOW_BIN " --screenshot=" + dir + "/last.png /k1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "bootshow: no window (cannot open the display :4321): playing headless\n");
    fs::remove_all(dir);
}

TEST(WindowModule, AnInstalledProgramFindsItsModuleInTheLibraryFolder) {
    std::string display;
    pid_t xvfb = startxvfb(display);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    std::string dir = scratchdir("module-installed");
    fs::path bin = fs::path(dir) / "bin", lib = (bin / BOOTSHOW_MODULE_RELDIR).lexically_normal();
    fs::create_directories(bin);
    fs::create_directories(lib);
    fs::copy_file(BOOTSHOW_BIN, bin / "bootshow");
    fs::copy_file(fs::path(BOOTSHOW_BIN).parent_path() / "bootshow-window.so", lib / "bootshow-window.so");
    // /K2 in a window: the run's own end, status 2, and no word on stderr about a missing window.
    Outcome r = shell("env -u WAYLAND_DISPLAY DISPLAY=" + display + " " + (bin / "bootshow").string() + " --scale=1 --exit-at-end /k2");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    stopxvfb(xvfb);
    fs::remove_all(dir);
}

}  // namespace
