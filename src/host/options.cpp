#include "host/options.h"

#include "common/printable.h"
#include "common/settings.h"

namespace host {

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
            std::string shown = common::printable(name);
            error = want ? "--" + shown + " needs a value (--" + shown + "=...)" : "--" + shown + " takes no value";
            return false;
        };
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
            if (!needs(true) || !common::parseprofile(value, o.adapter, error)) return false;
        } else if (name == "refresh") {
            if (!needs(true) || !common::parserefresh(value, o.refresh, error)) return false;
        } else if (name == "scale") {
            if (!needs(true) || !common::parsescale(value, o.scale, error)) return false;
        } else if (name == "vsync") {
            if (!needs(true)) return false;
            if (value != "on" && value != "off" && value != "auto") return error = "--vsync takes on, off or auto", false;
            o.vsync = value == "on" ? Vsync::on : value == "off" ? Vsync::off : Vsync::automatic;
        } else {
            error = "unknown option '--" + common::printable(name) + "' (see --help)";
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
                      picture differs from the one written last (an earlier
                      run's frames there are removed first), then
                      DIR/frames.ffconcat, FFmpeg's concat list of them
  --record=FILE.gif   write the whole run as an animated GIF
  --screenshot=FILE.png
                      write the last picture the display showed
                      (FILE - for either: standard output)
  --keys=SCRIPT       type keys: N:TEXT events separated by ';'; the bytes
                      of TEXT enter the key queue at the start of retrace N
  --adapter=PROFILE   settings of the virtual adapter, comma-separated:
                      vbe=off, mode101=off, winfunc=off, dosv=off,
                      winsize=KB, granularity=KB, vram=KB
  --refresh=HZ        the display's refresh rate, 1 to 1000 Hz, decimals
                      allowed (default 60; VGA's own: 59.94)
  --scale=N           the scale the window opens at (default: the largest
                      that fits the desktop); resized, it takes the largest
                      that fits
  --fullscreen        full-screen window
  --vsync=on|off|auto present the pictures at the display's vertical sync
                      (auto, the default: where the desktop renders in
                      hardware)
  --help, --version

Key script TEXT: literal bytes, with \r Enter, \b Backspace, \e Escape,
\t Tab, \xHH any byte, \\ \; \{ for themselves, and {F1}..{F12}, {Up},
{Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del} for
extended keys (0, then the scan code). Example: --keys='40: ;700:hello\r'

In a window, typed text goes to the program as its bytes (Japanese text as
Shift-JIS), Enter, Backspace, Escape, Tab as 13, 8, 27, 9, Ctrl with a
letter as 1 to 26, function and cursor keys as 0 and their scan code.
The window's own keys never reach the program: Alt+Enter or F11 toggles
full screen, Ctrl+F5 or Print Screen saves the displayed picture as
./bootshow-NNNN.png, Pause or Alt+P stops the retrace clock and starts it
again. Closing the window, or Ctrl-C, SIGTERM, SIGHUP or SIGPIPE, ends the
run; the output files are complete for what was shown.

Exit status:
  0    the show ended and the text mode was restored
  1    the display adapter was refused (its message says why)
  2    /K2: the show ended with the banner left on the screen
  3    headless: the key script ran dry and the program waited for a key
       (or held its screen) for one second
  4    the window was closed
  5    the window could not be opened
  6    the connection to the display was lost (the window killed, the X
       server gone)
  64   a bad option, value or key script, or two outputs naming one file
  73   an output file cannot be created
  74   an output file (or standard output) could not be written
  129, 130, 141, 143
       ended by SIGHUP, SIGINT, SIGPIPE or SIGTERM
)";
}

}  // namespace host
