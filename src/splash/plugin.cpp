// bootshow.so: the show as a Plymouth splash plugin. Plymouth's event loop
// runs here; the show runs on its own thread (splash/show.h) and wakes the
// loop through a pipe when it has a new picture, which goes to every pixel
// display at once. The theme file names the show's options:
//
//   [bootshow]
//   Options=/K2
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <ply-boot-splash-plugin.h>
#include <ply-event-loop.h>
#include <ply-key-file.h>
#include <ply-keyboard.h>
#include <ply-pixel-buffer.h>
#include <ply-pixel-display.h>
#include <ply-renderer.h>
#include <ply-trigger.h>
}

#include "common/sjis.h"
#include "splash/band.h"
#include "splash/screen.h"
#include "splash/show.h"

namespace {

// How often the Caps Lock key's light is looked at while a prompt waits.
constexpr double kCapsLockPoll = 1.0 / 30;

std::vector<std::string> words(const std::string& options) {
    std::istringstream in(options);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    return w;
}

}  // namespace

struct _ply_boot_splash_plugin {
    std::vector<std::string> options;
    ply_event_loop_t* loop = nullptr;
    ply_keyboard_t* keyboard = nullptr;
    std::vector<ply_pixel_display_t*> displays;
    int wake[2] = {-1, -1};  // the show's thread writes a byte to wake[1] when a picture waits
    ply_fd_watch_t* watch = nullptr;
    splash::Show show{[this] {
        ssize_t n = write(wake[1], "", 1);  // a full pipe has woken the loop already
        (void)n;
    }};
    splash::Frame frame;   // the show's latest picture in mode 0x101: it stays when the show ends
    splash::Band band;
    splash::Canvas canvas;
    std::vector<uint32_t> area;  // the pixels of one draw
};

using Plugin = ply_boot_splash_plugin_t;

namespace {

void redraw(Plugin* p, const splash::Area& changed) {
    if (changed.empty()) return;
    for (ply_pixel_display_t* d : p->displays) {
        splash::Placement at = splash::place(ply_pixel_display_get_width(d), ply_pixel_display_get_height(d));
        splash::Area a = splash::ondisplay(at, changed);
        ply_pixel_display_draw_area(d, a.x, a.y, a.width, a.height);
    }
}

// The displays show the newest picture and band; a hidden splash draws nothing.
void update(Plugin* p) {
    if (p->loop) redraw(p, p->canvas.compose(p->frame, p->band));
}

void drawdisplay(ply_pixel_display_t* d) {
    ply_pixel_display_draw_area(d, 0, 0, int(ply_pixel_display_get_width(d)), int(ply_pixel_display_get_height(d)));
}

void ondraw(void* user, ply_pixel_buffer_t* buffer, int x, int y, int width, int height, ply_pixel_display_t* d) {
    Plugin* p = static_cast<Plugin*>(user);
    if (width <= 0 || height <= 0) return;
    splash::Placement at = splash::place(ply_pixel_display_get_width(d), ply_pixel_display_get_height(d));
    p->area.resize(size_t(width) * size_t(height));
    p->canvas.fill(at, x, y, width, height, p->area.data());
    ply_rectangle_t r{x, y, (unsigned long)width, (unsigned long)height};
    ply_pixel_buffer_fill_with_argb32_data(buffer, &r, p->area.data());
}

// The show's thread has a new picture.
void onwake(void* user, int fd) {
    Plugin* p = static_cast<Plugin*>(user);
    char drain[64];
    while (read(fd, drain, sizeof drain) > 0) {
    }
    if (p->show.take(p->frame)) update(p);
}

bool capslockon(Plugin* p) {
    for (ply_pixel_display_t* d : p->displays)
        if (ply_renderer_get_capslock_state(ply_pixel_display_get_renderer(d))) return true;
    return false;
}

void watchcapslock(Plugin* p);

void oncapslocktimer(void* user, ply_event_loop_t*) {
    Plugin* p = static_cast<Plugin*>(user);
    if (p->band.ask == splash::Band::Ask::nothing || !p->loop) return;
    bool on = capslockon(p);
    if (on != p->band.capslock) {
        p->band.capslock = on;
        update(p);
    }
    watchcapslock(p);
}

void watchcapslock(Plugin* p) { ply_event_loop_watch_for_timeout(p->loop, kCapsLockPoll, oncapslocktimer, p); }

void stopwatchingcapslock(Plugin* p) {
    if (p->loop) ply_event_loop_stop_watching_for_timeout(p->loop, oncapslocktimer, p);
}

// A prompt comes or changes: drawn at once, over the show that goes on behind it.
void ask(Plugin* p, splash::Band::Ask kind, const char* prompt) {
    bool wasasking = p->band.ask != splash::Band::Ask::nothing;
    p->band.ask = kind;
    p->band.prompt = prompt ? prompt : "";
    p->band.capslock = capslockon(p);
    if (!wasasking && p->loop) watchcapslock(p);
    update(p);
}

// Keys go to the show while nothing is asked; while a prompt waits, they
// are Plymouth's alone.
void typetoshow(Plugin* p, const std::string& bytes) {
    if (p->loop && p->band.ask == splash::Band::Ask::nothing) p->show.type(bytes);
}

void oninput(void* user, const char* input, size_t size) {
    std::string text(input, size), bytes;
    for (size_t i = 0; i < text.size();) bytes += common::sjisbytes(splash::nextchar(text, i));
    typetoshow(static_cast<Plugin*>(user), bytes);
}
void onbackspace(void* user) { typetoshow(static_cast<Plugin*>(user), "\b"); }
void onescape(void* user) { typetoshow(static_cast<Plugin*>(user), "\x1b"); }
void onenter(void* user, const char*) { typetoshow(static_cast<Plugin*>(user), "\r"); }

void hide(Plugin* p);

void onloopexit(void* user, int, ply_event_loop_t*) {
    Plugin* p = static_cast<Plugin*>(user);
    p->show.stop();
    p->watch = nullptr;  // the loop frees its watches as it goes
    p->loop = nullptr;
}

// ---- the plugin's interface -------------------------------------------------------

Plugin* create(ply_key_file_t* file) {
    Plugin* p = new Plugin;
    if (char* o = ply_key_file_get_value(file, "bootshow", "Options")) {
        p->options = words(o);
        free(o);
    }
    return p;
}

void destroy(Plugin* p) {
    if (!p) return;
    hide(p);  // also after the loop's exit, which stopped the show but left the pipe
    for (ply_pixel_display_t* d : p->displays) ply_pixel_display_set_draw_handler(d, nullptr, nullptr);
    delete p;
}

void setkeyboard(Plugin* p, ply_keyboard_t* k) {
    p->keyboard = k;
    ply_keyboard_add_input_handler(k, oninput, p);
    ply_keyboard_add_backspace_handler(k, onbackspace, p);
    ply_keyboard_add_escape_handler(k, onescape, p);
    ply_keyboard_add_enter_handler(k, onenter, p);
}

void unsetkeyboard(Plugin* p, ply_keyboard_t* k) {
    ply_keyboard_remove_input_handler(k, oninput);
    ply_keyboard_remove_backspace_handler(k, onbackspace);
    ply_keyboard_remove_escape_handler(k, onescape);
    ply_keyboard_remove_enter_handler(k, onenter);
    if (p->keyboard == k) p->keyboard = nullptr;
}

void adddisplay(Plugin* p, ply_pixel_display_t* d) {
    p->displays.push_back(d);
    ply_pixel_display_set_draw_handler(d, ondraw, p);
    if (p->loop) drawdisplay(d);
}

void removedisplay(Plugin* p, ply_pixel_display_t* d) {
    ply_pixel_display_set_draw_handler(d, nullptr, nullptr);
    p->displays.erase(std::remove(p->displays.begin(), p->displays.end(), d), p->displays.end());
}

void addtextdisplay(Plugin*, ply_text_display_t*) {}
void removetextdisplay(Plugin*, ply_text_display_t*) {}

bool showsplash(Plugin* p, ply_event_loop_t* loop, ply_buffer_t*, ply_boot_splash_mode_t) {
    if (p->loop) hide(p);
    if (pipe2(p->wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    p->loop = loop;
    ply_event_loop_watch_for_exit(loop, onloopexit, p);
    p->watch = ply_event_loop_watch_fd(loop, p->wake[0], PLY_EVENT_LOOP_FD_STATUS_HAS_DATA, onwake, nullptr, p);
    p->show.start(p->options);
    p->canvas.compose(p->frame, p->band);  // the messages that came before
    for (ply_pixel_display_t* d : p->displays) drawdisplay(d);
    return true;
}

// The show stops, and everything of it goes: shown again, it starts afresh.
void hide(Plugin* p) {
    p->show.stop();
    stopwatchingcapslock(p);
    if (p->loop) {
        if (p->watch) ply_event_loop_stop_watching_fd(p->loop, p->watch);
        ply_event_loop_stop_watching_for_exit(p->loop, onloopexit, p);
    }
    p->watch = nullptr;
    p->loop = nullptr;
    for (int& fd : p->wake)
        if (fd >= 0) close(fd), fd = -1;
    p->frame = splash::Frame{};
    p->band = splash::Band{};
    p->canvas = splash::Canvas{};
    p->area = {};
}

void hidesplash(Plugin* p, ply_event_loop_t*) { hide(p); }

void displaynormal(Plugin* p) {
    stopwatchingcapslock(p);
    p->band.ask = splash::Band::Ask::nothing;
    p->band.prompt.clear();
    p->band.bullets = 0;
    p->band.answer.clear();
    p->band.capslock = false;
    update(p);
}

void displaypassword(Plugin* p, const char* prompt, int bullets) {
    p->band.bullets = std::max(0, bullets);
    p->band.answer.clear();
    ask(p, splash::Band::Ask::password, prompt);
}

void displayquestion(Plugin* p, const char* prompt, const char* entry) {
    p->band.bullets = 0;
    p->band.answer = entry ? entry : "";
    ask(p, splash::Band::Ask::question, prompt);
}

void displaymessage(Plugin* p, const char* message) {
    p->band.messages.push_back(message ? message : "");
    update(p);
}

void hidemessage(Plugin* p, const char* message) {
    std::vector<std::string>& m = p->band.messages;
    auto it = std::find(m.begin(), m.end(), message ? message : "");
    if (it == m.end()) return;
    m.erase(it);
    update(p);
}

// The show keeps its own time: boot progress and the boot's messages change nothing.
void systemupdate(Plugin*, int) {}
void updatestatus(Plugin*, const char*) {}
void onbootoutput(Plugin*, const char*, size_t) {}
void onbootprogress(Plugin*, double, double) {}
void onrootmounted(Plugin*) {}

void becomeidle(Plugin*, ply_trigger_t* idle) { ply_trigger_pull(idle, nullptr); }

}  // namespace

extern "C" __attribute__((visibility("default"))) ply_boot_splash_plugin_interface_t*
ply_boot_splash_plugin_get_interface(void) {
    static ply_boot_splash_plugin_interface_t interface = {
        create, destroy, setkeyboard, unsetkeyboard, adddisplay, removedisplay, addtextdisplay,
        removetextdisplay, showsplash, systemupdate, updatestatus, onbootoutput, onbootprogress,
        onrootmounted, hidesplash, displaymessage, hidemessage, displaynormal, displaypassword,
        displayquestion, becomeidle,
    };
    return &interface;
}
