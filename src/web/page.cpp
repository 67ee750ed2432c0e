// The page's way into the machine: its settings from the address, the run,
// keys, and the picture for the canvas. The page's script (page.js) calls
// these; they take and give plain numbers, strings and addresses.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/keys.h"
#include "common/messages.h"
#include "common/settings.h"
#include "common/showwords.h"
#include "common/sjis.h"
#include "common/status.h"
#include "control/main.h"
#include "web/hosts.h"
#include "web/screen.h"

namespace {

// What the address asks for, in the command line's words and checks.
struct Settings {
    std::vector<std::string> args{"bootshow"};  // the show's argv
    std::vector<common::KeyEvent> keys;
    vpc::Profile adapter;
    vpc::Refresh refresh = vpc::hertz(60);
    uint32_t scale = 0;  // the largest whole scale; 0: as large as fits
    common::ScaleMode scalemode = common::ScaleMode::automatic;
    bool virtualclock = false;
    bool quietscreen = false;  // no messages over the picture
};

Settings settings;
std::string error;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\r\n", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// The page's address parameters and what each sets; false with error set
// when the value is refused.
struct Parameter {
    const char* name;
    bool (*set)(Settings& s, const std::string& value);
};

const Parameter kParameters[] = {
    {"opts",
     [](Settings& s, const std::string& value) {
         s.args.assign(1, "bootshow");
         for (const std::string& w : words(value)) s.args.push_back(w);
         return true;
     }},
    {"keys", [](Settings& s, const std::string& value) { return common::parsekeys(value, s.keys, error); }},
    {"adapter", [](Settings& s, const std::string& value) { return common::parseprofile(value, s.adapter, error); }},
    {"refresh", [](Settings& s, const std::string& value) { return common::parserefresh(value, s.refresh, error); }},
    {"scale", [](Settings& s, const std::string& value) { return common::parsescalemode(value, s.scalemode, s.scale, error); }},
    {"clock",
     [](Settings& s, const std::string& value) {
         if (value == "virtual" || value == "real") {
             s.virtualclock = value == "virtual";
             return true;
         }
         error = "clock: '" + value + "' is neither virtual nor real";
         return false;
     }},
    // --quiet-screen: "?quiet-screen" alone, or with on or off.
    {"quiet-screen",
     [](Settings& s, const std::string& value) {
         if (value.empty() || value == "on" || value == "off") {
             s.quietscreen = value != "off";
             return true;
         }
         error = "quiet-screen: '" + value + "' is neither on nor off";
         return false;
     }},
};

const Parameter* parameter(const std::string& name) {
    for (const Parameter& p : kParameters)
        if (name == p.name) return &p;
    return nullptr;
}

bool apply(const std::string& name, const std::string& value) {
    const Parameter* p = parameter(name);
    return !p || p->set(settings, value);  // not the page's: an address may carry more than its own parameters
}

// The longest value of a parameter that the page takes, in characters. The
// page's script hands each one over on the machine's stack, where 1.3
// million of them ran out of room; a key script of every key of the show
// and the author sequence takes a few hundred.
constexpr int kLongestParameter = 65536;

[[noreturn]] void run(vpc::Host* host, std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    host->end(bootshow::main(int(argv.size() - 1), argv.data()) & 0xFF);
}

// What the show reads of its arguments.
bootshow::Options showoptions() {
    std::vector<char*> argv;
    for (std::string& a : settings.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return bootshow::scanoptions(int(argv.size() - 1), argv.data());
}

// The messages over the picture, on the page's wall clock (ms, as
// performance.now gives it), and what they watch of the run: the real-time
// host's waits for a key, and which of them the user is to end.
common::Messages messages;
const common::RealTimeHost* realtimehost = nullptr;
common::KeyWaits keywaits{};
double nextmessage = INFINITY;  // ms

uint64_t ns(double ms) { return ms > 0 ? uint64_t(ms * 1e6) : 0; }

template <class PageHostKind>
[[noreturn]] void poweron() {
    static PageHostKind host(settings.keys);  // lives as long as the page's machine
    if constexpr (std::is_base_of_v<common::RealTimeHost, PageHostKind>) realtimehost = &host;
    vpc::reset(settings.adapter, &host, settings.refresh);
    host.typeearlykeys();  // the keys of retrace 0 wait in the queue from power-on
    run(&host, settings.args);
}

int typed(const std::string& bytes) {
    vpc::typekeys(bytes);
    int packed = 0;
    for (char c : bytes) packed = packed << 8 | uint8_t(c);  // at most two
    return int(bytes.size()) << 16 | (packed & 0xFFFF);
}

char keyname[16];
int paintrect[4];  // left, top, right, bottom of the latest web_paint or web_endcard

// Paints the canvas's pixels the way given, and keeps the rectangle it changed.
int painted(web::Screen::Paint (web::Screen::*how)(common::Rect&)) {
    common::Rect r{};
    web::Screen::Paint p = (web::screen.*how)(r);
    paintrect[0] = r.left, paintrect[1] = r.top, paintrect[2] = r.right, paintrect[3] = r.bottom;
    return p;
}

}  // namespace

extern "C" {

// One address parameter, in the order the address gives them: null, or the
// message that refuses it.
EMSCRIPTEN_KEEPALIVE const char* web_set(const char* name, const char* value) {
    return apply(name, value) ? nullptr : error.c_str();
}

// The longest value web_set takes, and whether a name is the page's parameter.
EMSCRIPTEN_KEEPALIVE int web_longest() { return kLongestParameter; }
EMSCRIPTEN_KEEPALIVE int web_takes(const char* name) { return parameter(name) != nullptr; }

// The show's option words (control/main.h), separated by spaces, those that
// exclude each other joined by '|' as a usage line writes them: "/B /K1|/K2 /P /W".
EMSCRIPTEN_KEEPALIVE const char* web_optionwords() {
    static const std::string text = [] {
        const bootshow::OptionWord* words = bootshow::kOptionWords;
        const int16_t count = bootshow::kOptionWordCount;
        std::string line;
        for (int16_t i = 0; i < count; i++) {
            if (std::any_of(words, words + i, [&](const auto& w) { return w.field == words[i].field; })) continue;
            line += (line.empty() ? "" : " ") + std::string(words[i].name);
            for (int16_t k = i + 1; k < count; k++)
                if (words[k].field == words[i].field) line += "|" + std::string(words[k].name);
        }
        return line;
    }();
    return text.c_str();
}

// The option words that the system reads from opts, separated by spaces.
EMSCRIPTEN_KEEPALIVE const char* web_options() {
    static std::string text;
    bootshow::Options o = showoptions();
    text.clear();
    for (int16_t i = 0; i < bootshow::kOptionWordCount; i++) {
        const bootshow::OptionWord& w = bootshow::kOptionWords[i];
        if (o.*w.field == w.value) text += (text.empty() ? "" : " ") + std::string(w.name);
    }
    return text.c_str();
}

// The command line's warnings for the words of opts that the show ignores
// or reads only in part, in one line ("" for none).
EMSCRIPTEN_KEEPALIVE const char* web_warnings() {
    static std::string line;
    line.clear();
    for (const std::string& w : common::ignoredwords(settings.args)) line += (line.empty() ? "" : "; ") + w;
    return line.c_str();
}

// The exit statuses that the page tells apart (common/status.h), by name, as JSON.
EMSCRIPTEN_KEEPALIVE const char* web_statuses() {
    static const std::string json = [] {
        const std::pair<const char*, int> statuses[] = {
            {"done", common::kStatusDone},       {"refused", common::kStatusRefused}, {"banner", common::kStatusBanner},
            {"stopped", common::kStatusStopped}, {"usage", common::kStatusUsage},     {"aborted", common::kStatusAborted},
        };
        std::string text;
        for (const auto& [name, status] : statuses)
            text += (text.empty() ? "{\"" : ",\"") + std::string(name) + "\":" + std::to_string(status);
        return text + "}";
    }();
    return json.c_str();
}

// Where the picture goes on a screen of width x height device pixels, by the
// rule every host takes: x, y, width, height and the whole scale (0: fitted).
EMSCRIPTEN_KEEPALIVE const int32_t* web_place(int32_t width, int32_t height) {
    static int32_t placed[5];
    common::Placement p = common::placepicture(width, height, settings.scalemode, settings.scale);
    placed[0] = p.x, placed[1] = p.y, placed[2] = p.width, placed[3] = p.height, placed[4] = int32_t(p.scale);
    return placed;
}
EMSCRIPTEN_KEEPALIVE int web_virtual() { return settings.virtualclock; }

// Powers the machine on and runs the system; never comes back (web_end).
EMSCRIPTEN_KEEPALIVE void web_run() {
    bootshow::Options o = showoptions();
    keywaits = common::keywaits(o.start, o.leave);
    if (settings.virtualclock) poweron<web::VirtualPageHost>();
    poweron<web::PageHost>();
}

// Keys as the DOS console hands them out: a typed character (Shift-JIS
// beyond ASCII), a byte (Enter 13, Ctrl-A 1, ...), or a named extended key
// ("F1", "Up", ...) as 0 and its scan code. Each gives back the bytes it
// typed, for the page to tell: their count << 16, then up to two bytes.
EMSCRIPTEN_KEEPALIVE int web_typechar(uint32_t ch) { return typed(common::sjisbytes(ch)); }
EMSCRIPTEN_KEEPALIVE int web_typebyte(int byte) { return typed(std::string(1, char(byte))); }
EMSCRIPTEN_KEEPALIVE int web_typekey() {
    keyname[sizeof keyname - 1] = 0;
    return typed(common::extendedkey(keyname));
}
// Where the page writes the name for web_typekey, zero-terminated: no call
// that takes a string may come while the machine sleeps (its stack is away).
EMSCRIPTEN_KEEPALIVE char* web_keyname() { return keyname; }

// The canvas: web_fit sizes it (width x height device pixels, the picture
// fitted sharp; 0 x 0: the picture's own 640 x 480), false for a size the
// page cannot draw. web_paint brings its RGBA pixels (web_rgba, web_width
// a row) up to date and says how (web::Screen::Paint), web_endcard puts
// the end card's dimmed picture there; web_paintrect then holds the left,
// top, right and bottom of what changed.
EMSCRIPTEN_KEEPALIVE int web_fit(int32_t width, int32_t height) { return web::screen.fit(width, height); }
EMSCRIPTEN_KEEPALIVE int web_width() { return web::screen.width(); }
EMSCRIPTEN_KEEPALIVE int web_paint() { return painted(&web::Screen::paint); }
EMSCRIPTEN_KEEPALIVE int web_endcard() { return painted(&web::Screen::endcard); }
EMSCRIPTEN_KEEPALIVE const int* web_paintrect() { return paintrect; }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_rgba() { return web::screen.rgba(); }

// The picture the display shows: 640 x 480 palette indices and 768 DAC
// levels; null pixels in the text mode. Its palette: the DAC's colours as
// a monitor shows them, R, G, B for each index.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_pixels() { return web::screen.pixels(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_dac() { return web::screen.dac(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_palette() {
    static uint8_t rgb[768];
    vpc::dacrgb(web::screen.dac(), "RGB", rgb);
    return rgb;
}

// The messages over the picture (common/messages.h): what the page does,
// at now (ms of its wall clock), and the text to show at now ("" for
// none), after which web_messagenext gives the time (ms) it may change
// with no new note, Infinity for never. web_notesaved gives the file name
// of the page's save number n.
EMSCRIPTEN_KEEPALIVE void web_notepaused(int paused) { common::notepaused(messages, paused); }
EMSCRIPTEN_KEEPALIVE const char* web_notesaved(double now, int n) {
    static char name[common::kSnapshotNameSize];
    common::snapshotname(name, uint16_t(n));
    common::notesaved(messages, ns(now), name);
    return name;
}
EMSCRIPTEN_KEEPALIVE void web_notefullscreen(double now, int full) { common::notefullscreen(messages, ns(now), full); }
EMSCRIPTEN_KEEPALIVE const char* web_message(double now) {
    messages.quiet = settings.quietscreen;
    bool waiting = realtimehost && realtimehost->waitsforkey() && common::promptedwait(keywaits, vpc::keyflushes());
    common::notekeywait(messages, ns(now), waiting);
    common::Message which = common::currentmessage(messages, ns(now));
    uint64_t next = common::nextmessagechange(messages, ns(now));
    nextmessage = next == UINT64_MAX ? INFINITY : double(next) / 1e6;
    return which == common::Message::fullscreen ? common::kPageFullScreenText : common::messagetext(messages, which);
}
EMSCRIPTEN_KEEPALIVE double web_messagenext() { return nextmessage; }

}  // extern "C"
