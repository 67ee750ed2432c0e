#include "host/options.h"

#include <cstdlib>

namespace host {

static bool number(const std::string& text, uint32_t lo, uint32_t hi, uint32_t& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = uint32_t(v);
    return true;
}

static bool onoff(const std::string& text, bool& out) {
    if (text == "on") return out = true, true;
    if (text == "off") return out = false, true;
    return false;
}

bool parseprofile(const std::string& text, vpc::Profile& p, std::string& error) {
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        uint32_t n = 0;
        bool ok = eq != std::string::npos;
        if (!ok) {
        } else if (key == "vbe") ok = onoff(value, p.vbe);
        else if (key == "mode101") ok = onoff(value, p.mode101);
        else if (key == "winfunc") ok = onoff(value, p.winfunc);
        else if (key == "dosv") ok = onoff(value, p.dosv);
        else if (key == "winsize") ok = number(value, 0, 65535, n) && (p.winsize = uint16_t(n), true);
        else if (key == "granularity") ok = number(value, 0, 65535, n) && (p.granularity = uint16_t(n), true);
        else if (key == "vram") ok = number(value, 640, 16384, n) && (p.vramkb = n, true);
        else {
            error = "--adapter: unknown setting '" + key + "' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)";
            return false;
        }
        if (!ok) {
            error = "--adapter: bad setting '" + item + "'";
            return false;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

// "--name=value" or "--name": the option's name and, when given, its value.
static bool split(const std::string& arg, std::string& name, std::string& value) {
    size_t eq = arg.find('=');
    name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    return eq != std::string::npos;
}

bool parseoptions(int argc, char** argv, HostOptions& o, std::string& error) {
    o.system.assign(1, argc > 0 ? argv[0] : "bootshow");
    bool ownoptions = true;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (!ownoptions || arg.rfind("--", 0) != 0) {
            o.system.push_back(arg);
            continue;
        }
        if (arg == "--") {
            ownoptions = false;
            continue;
        }
        std::string name, value;
        bool hasvalue = split(arg, name, value);
        auto needs = [&](bool want) {
            if (hasvalue == want && (!want || !value.empty())) return true;
            error = want ? "--" + name + " needs a value (--" + name + "=...)" : "--" + name + " takes no value";
            return false;
        };
        uint32_t n = 0;
        if (name == "help") { if (!needs(false)) return false; o.help = true; }
        else if (name == "version") { if (!needs(false)) return false; o.version = true; }
        else if (name == "headless") { if (!needs(false)) return false; o.headless = true; }
        else if (name == "fullscreen") { if (!needs(false)) return false; o.fullscreen = true; }
        else if (name == "frames") { if (!needs(true)) return false; o.frames = value; }
        else if (name == "record") { if (!needs(true)) return false; o.record = value; }
        else if (name == "screenshot") { if (!needs(true)) return false; o.screenshot = value; }
        else if (name == "keys") {
            if (!needs(true) || !common::parsekeys(value, o.keys, error)) return false;
            o.keyscript = value;
        } else if (name == "adapter") {
            if (!needs(true) || !parseprofile(value, o.adapter, error)) return false;
        } else if (name == "refresh") {
            if (!needs(true)) return false;
            if (!number(value, 1, 1000, n)) return error = "--refresh: '" + value + "' is not a rate from 1 to 1000 Hz", false;
            o.refresh = n;
        } else if (name == "scale") {
            if (!needs(true)) return false;
            if (!number(value, 1, 16, n)) return error = "--scale: '" + value + "' is not a factor from 1 to 16", false;
            o.scale = n;
        } else {
            error = "unknown option '--" + name + "' (see --help)";
            return false;
        }
    }
    return true;
}

const char* helptext() {
    return R"(Usage: bootshow [OPTION]... [/B] [/K1|/K2] [/P] [/W]

Plays the start-up show of the Quarn Operating System on a virtual PC: in a
window when a display is available, else headless in virtual time.

The show's own options (any first character, either case):
  /B        swap red and blue in the whole palette
  /K1       restore the text mode straight after the banner
  /K2       end straight after the banner, leaving the banner on the screen
  /P        the author sequence after the final key
  /W        a start screen that waits for a key

Options of this program:
  --headless          run in virtual time without a window (the default
                      when there is no display; then, without --frames,
                      --record or --screenshot, the run goes into
                      ./bootshow.gif)
  --frames=DIR        write DIR/NNNNNN.png for every retrace period N whose
                      picture differs from the one written last
  --record=FILE.gif   write the whole run as an animated GIF
  --screenshot=FILE.png
                      write the last picture the display showed
  --keys=SCRIPT       type keys: N:TEXT events separated by ';'; the bytes
                      of TEXT enter the key queue at the start of retrace N
  --adapter=PROFILE   settings of the virtual adapter, comma-separated:
                      vbe=off, mode101=off, winfunc=off, dosv=off,
                      winsize=KB, granularity=KB, vram=KB
  --refresh=HZ        the display's refresh rate (default 60)
  --scale=N           window scale (default: the largest that fits)
  --fullscreen        full-screen window
  --help, --version

Key script TEXT: literal bytes, with \r Enter, \b Backspace, \e Escape,
\t Tab, \xHH any byte, \\ \; \{ for themselves, and {F1}..{F12}, {Up},
{Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del} for
extended keys (0, then the scan code). Example: --keys='40: ;700:hello\r'

In a window, typed text goes to the program as its bytes (Japanese text as
Shift-JIS), Enter, Backspace, Escape, Tab as 13, 8, 27, 9, Ctrl with a
letter as 1 to 26, function and cursor keys as 0 and their scan code.
Closing the window, or Ctrl-C or SIGTERM in the terminal, ends the run; the
output files are complete for what was shown.

Exit status:
  0    the show ended and the text mode was restored
  1    the display adapter was refused (its message says why)
  2    /K2: the show ended with the banner left on the screen
  3    headless: the key script ran dry and the program waited for a key
       (or held its screen) for one second
  4    the window was closed
  5    the window could not be opened
  64   a bad option, value or key script
  73   an output file cannot be created
  74   an output file could not be written
  130, 143  ended by SIGINT or SIGTERM
)";
}

}  // namespace host
