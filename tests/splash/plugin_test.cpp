// The plugin as Plymouth loads it, in the test's own process: every call
// of its interface, the show started and stopped again and again, with no
// display, and nothing left behind (the sanitizer build's leak checker
// looks at the process's end).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

extern "C" {
#include <ply-boot-splash-plugin.h>
#include <ply-event-loop.h>
#include <ply-key-file.h>
}

#if defined(__SANITIZE_ADDRESS__)
// ply_event_loop_free leaves the records of the loop's own watch (its signal
// pipe) behind. It asserts that no other watch is left, which is the check
// that the plugin stopped each of its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:ply_event_loop_watch_fd\n"; }
#endif

namespace {

// Gives the loop the thread for a while: the show's pictures come in.
void run(ply_event_loop_t* loop, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // A timeout of its own, so that the loop wakes when the show has nothing new.
        ply_event_loop_watch_for_timeout(loop, 0.005, [](void*, ply_event_loop_t*) {}, nullptr);
        ply_event_loop_process_pending_events(loop);
    }
}

}  // namespace

TEST(SplashPlugin, EveryCallOfPlymouthAndShownAgainWithNothingLeft) {
    void* so = dlopen(BOOTSHOW_SPLASH_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(so) << dlerror();
    using Get = ply_boot_splash_plugin_interface_t* (*)();
    auto get = reinterpret_cast<Get>(dlsym(so, "ply_boot_splash_plugin_get_interface"));
    ASSERT_TRUE(get);
    const ply_boot_splash_plugin_interface_t* p = get();

    std::string theme = testing::TempDir() + "quarn-" + std::to_string(getpid()) + ".plymouth";
    std::ofstream(theme) << "[Plymouth Theme]\nModuleName=bootshow\n\n[bootshow]\nOptions=/W\n";
    ply_key_file_t* file = ply_key_file_new(theme.c_str());
    ASSERT_TRUE(ply_key_file_load(file));
    ply_event_loop_t* loop = ply_event_loop_new();

    for (int round = 0; round < 3; round++) {
        ply_boot_splash_plugin_t* plugin = p->create_plugin(file);
        ASSERT_TRUE(plugin);
        EXPECT_TRUE(p->show_splash_screen(plugin, loop, nullptr, PLY_BOOT_SPLASH_MODE_BOOT_UP));
        run(loop, 100);
        p->on_boot_progress(plugin, 1.0, 0.5);
        p->update_status(plugin, "status");
        p->display_message(plugin, "Checking the disks");
        p->display_password(plugin, "Passphrase:", 3);
        run(loop, 50);
        p->display_password(plugin, nullptr, 40);
        p->display_question(plugin, "Name:", "quarn");
        p->display_normal(plugin);
        p->hide_message(plugin, "Checking the disks");
        p->hide_message(plugin, "never shown");
        p->hide_splash_screen(plugin, loop);
        EXPECT_TRUE(p->show_splash_screen(plugin, loop, nullptr, PLY_BOOT_SPLASH_MODE_SHUTDOWN));
        run(loop, 50 * round);
        if (round == 2) p->display_password(plugin, "Passphrase:", 1);  // destroyed while it asks
        p->destroy_plugin(plugin);  // while shown: it stops the show itself
    }
    // The loop's own sources go when it has run to its exit; it asserts
    // that nobody's are left.
    ply_event_loop_exit(loop, 0);
    EXPECT_EQ(ply_event_loop_run(loop), 0);
    ply_event_loop_free(loop);
    ply_key_file_free(file);
    std::remove(theme.c_str());
    dlclose(so);
}
