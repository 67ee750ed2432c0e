/*
 * Turns the command line into a HostOptions and builds the texts of --help and --version.
 * parseoptions walks the words once, looks up those that begin with "--" in the table kOptions and
 * lets the entry's setter check and store the value; the show's own words are gathered in o.system
 * in their order. Setters report through an error string, of which the first one is kept until the
 * whole line has been read. The names of recording formats come from the table and helpers shared
 * with the rest of the program, so the messages and both texts agree on them.
 */
#include "host/options.h"

#include "common/printable.h"
#include "common/settings.h"

#include <cctype>

namespace host {

namespace {

// The cast matters: tolower is undefined for a negative int, which a byte above 0x7F would become
// where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The extension of path's file name as written (".GIF"), empty for a name
// without one (standard output, a device, a FIFO); ".mp4" alone is one.
static std::string extension(const std::string& path) {
    // The folders are cut off first, so a dot in one of them does not count: "out.d/show" has no
    // extension. Without a slash the whole path is the name.
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    // Only the last dot counts: "show.tar.GIF" gives ".GIF". A name that ends in a dot gives ".",
    // which is not empty and so is looked up like any other extension.
    return dot == std::string::npos ? "" : name.substr(dot);
}

// Sets format from the file name alone, without touching the file. When no row matches, format
// keeps its old value and error lists the choices.
bool recordformat(const std::string& path, RecordFormat& format, std::string& error) {
    std::string ext = extension(path);
    // A name without one takes the first format, the GIF, as it always did.
    // The extension names the format whatever stands before it: ".mp4" alone
    // is an MP4 of that name.
    if (ext.empty()) return format = kRecordFormats[0].format, true;
    // Only the user's extension is lowered before the comparison, so the table's own must be in
    // lower case to be found. A row may leave some of its extension slots null, hence the test of
    // e.
    for (const FormatRow& row : kRecordFormats)
        for (const char* e : row.extensions)
            if (e && lower(ext) == e) return format = row.format, true;
    error = "--record: no format is named " + common::printable(ext) + ": " + formatchoices();
    return false;
}

// Only checks the name: the setter of --screenshot stores the path after this has agreed.
// "shot.PNG" and a bare "shot" pass, "shot.jpg" is refused.
bool screenshotformat(const std::string& path, std::string& error) {
    std::string ext = extension(path);
    if (ext.empty() || lower(ext) == ".png") return true;
    error = "--screenshot: no format is named " + common::printable(ext) + ": the screenshot is a PNG (.png)";
    return false;
}

namespace {

// An option of this program: its name after "--", its value as the help
// names it (null when it takes none), and what the value (or the option alone) sets.
struct Option {
    // Without the leading dashes, as parseoptions cuts them off before it looks the name up.
    const char* name;
    const char* value;  // what the value is, as the help names it; null: the option takes none
    // A setter must fill error when it refuses a value: parseoptions ignores the returned bool and
    // takes an empty string for success.
    bool (*set)(HostOptions& o, const std::string& value, std::string& error);
};

// The setters capture nothing, which lets them convert to plain function pointers. In those that
// check first and then store, the && keeps a refused value out of the option, and the comma makes
// the stored case return true. An option given twice runs its setter twice, so the later accepted
// value stands.
const Option kOptions[] = {
    {"help", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.help = true; }},
    {"version", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.version = true; }},
    {"headless", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.headless = true; }},
    {"fullscreen", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.fullscreen = true; }},
    {"exit-at-end", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.exitatend = true; }},
    {"quiet-screen", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.quietscreen = true; }},
    {"loop", nullptr, [](HostOptions& o, const std::string&, std::string&) { return o.loop = true; }},
    {"frames", "DIR", [](HostOptions& o, const std::string& v, std::string&) { return o.frames = v, true; }},
    {"record", "FILE",
     [](HostOptions& o, const std::string& v, std::string& e) { return recordformat(v, o.recordformat, e) && (o.record = v, true); }},
    {"record-scale", "N",
     [](HostOptions& o, const std::string& v, std::string& e) { return common::parserecordscale(v, o.recordscale, e); }},
    {"record-hold", "SECONDS",
     [](HostOptions& o, const std::string& v, std::string& e) {
         // The parser fills an unsigned count of milliseconds, while recordhold is signed because
         // a negative value there means that the option was not given and the default hold
         // applies. Going through ms leaves that mark in place when the value is refused.
         uint32_t ms = 0;
         return common::parserecordhold(v, ms, e) && (o.recordhold = int32_t(ms), true);
     }},
    {"screenshot", "FILE",
     [](HostOptions& o, const std::string& v, std::string& e) { return screenshotformat(v, e) && (o.screenshot = v, true); }},
    {"keys", "SCRIPT",
     [](HostOptions& o, const std::string& v, std::string& e) { return common::parsekeys(v, o.keys, e) && (o.keyscript = v, true); }},
    {"adapter", "PROFILE", [](HostOptions& o, const std::string& v, std::string& e) { return common::parseprofile(v, o.adapter, e); }},
    {"refresh", "HZ", [](HostOptions& o, const std::string& v, std::string& e) { return common::parserefresh(v, o.refresh, e); }},
    {"scale", "integer|fit|N",
     [](HostOptions& o, const std::string& v, std::string& e) { return common::parsescalemode(v, o.scalemode, o.scale, e); }},
    {"vsync", "on|off|auto",
     [](HostOptions& o, const std::string& v, std::string& e) {
         // The comma sets the message and then returns false. The three words are compared
         // exactly, so "ON" is refused.
         if (v != "on" && v != "off" && v != "auto") return e = "--vsync takes on, off or auto", false;
         o.vsync = v == "on" ? Vsync::on : v == "off" ? Vsync::off : Vsync::automatic;
         return true;
     }},
};

// Names must match whole and in lower case: "--head" does not find "headless". Returns null for an
// unknown name, which the caller turns into a message.
const Option* findoption(const std::string& name) {
    for (const Option& opt : kOptions)
        if (name == opt.name) return &opt;
    return nullptr;
}

// The next word is an option's value unless it looks like an option itself
// ("-" alone, standard output, is a value).
bool valueword(const char* word) { return word && (word[0] != '-' || std::string(word) == "-"); }

}  // namespace

// Fills o from the line and returns false with the first fault in error. A fault does not stop the
// scan or undo what other options set, so after a failure o may be partly filled.
bool parseoptions(int argc, char** argv, HostOptions& o, std::string& error) {
    // The show's list begins with the program name because it is later handed on as an argv, where
    // index 0 is not an argument.
    o.system.assign(1, argc > 0 ? argv[0] : "bootshow");
    bool ownoptions = true;
    std::string fault;  // the first fault on the line: --help wins over it
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // -h is the one option with a single dash; other words such as "-x" or "/B" fall through
        // to the show.
        if (ownoptions && arg == "-h") {
            o.help = true;
            continue;
        }
        if (!ownoptions || arg.rfind("--", 0) != 0) {
            o.system.push_back(arg);
            continue;
        }
        // The first "--" is dropped and ends this program's options. A second one no longer gets
        // this far, as the test above passes it to the show like any other word.
        if (arg == "--") {
            ownoptions = false;
            continue;
        }
        // The first '=' divides name from value, so the value may hold more of them:
        // "--adapter=vbe=off" gives "adapter" and "vbe=off". The count eq - 2 leaves out the two
        // dashes: in "--scale=3" eq is 7 and the name has 5 characters.
        size_t eq = arg.find('=');
        std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const Option* opt = findoption(name);
        std::string why, shown = common::printable(name);
        if (!opt) {
            why = "unknown option '--" + shown + "' (see --help)";
        } else if (!opt->value) {
            // The test is for the '=' itself, so "--loop=" is refused too, although nothing
            // follows the sign.
            if (eq != std::string::npos) why = "--" + shown + " takes no value";
            else opt->set(o, "", why);
        } else {
            std::string value;
            // After '=' the value is taken as it stands, even one that begins with a dash:
            // "--frames=-x" names the folder "-x", while in "--frames -x" the second word is left
            // for the next round. The ++i skips a word taken as a value, so that it is not read
            // again as an argument.
            if (eq != std::string::npos) value = arg.substr(eq + 1);
            else if (i + 1 < argc && valueword(argv[i + 1])) value = argv[++i];
            // An empty value counts as a missing one, since an empty path or folder in HostOptions
            // means that the output was not asked for.
            if (value.empty()) why = "--" + shown + " needs a value: --" + shown + "=" + opt->value + " or --" + shown + " " + opt->value;
            else opt->set(o, value, why);
        }
        // Later faults are dropped, but the loop goes on, because a --help may still follow. With
        // no fault, why is empty and this changes nothing.
        if (fault.empty()) fault = why;
    }
    // Help succeeds with error left alone. --version has no such privilege: together with a bad
    // option the line still fails.
    if (o.help) return true;
    error = fault;
    return fault.empty();
}

namespace {

// A paragraph of --help as its option's description: the words wrapped by
// column 75, the lines after the first indented to the descriptions' column.
std::string helpparagraph(const std::string& text) {
    // Leaves 53 characters of text to a line. The first line gets no indent here, because the
    // caller has already written "  --record=FILE" and the spaces that fill it up to column 22.
    constexpr size_t kColumn = 22, kWidth = 75;
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // The 1 is the space before the word: after 47 characters a word of 5 ends exactly at 75
        // and stays, one of 6 moves to the next line. An empty line takes its word whatever the
        // length, so a word over 53 characters runs past the edge instead of being split.
        if (!line.empty() && kColumn + line.size() + 1 + word.size() > kWidth) {
            out += line + "\n" + std::string(kColumn, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // After the last word this is one past the end of the text, which the loop's condition
        // takes as finished.
        at = end + 1;
    }
    return out + line;
}

}  // namespace

// The text is put together on the first call and kept in a static string, so the returned pointer
// stays valid afterwards. Apart from the format names it is written by hand and not drawn from
// kOptions: a new or changed option needs its lines here as well.
const char* helptext() {
    static const std::string text = std::string(R"(Usage: bootshow [OPTION]... [/B] [/K1|/K2] [/P] [/W]

Plays the start-up show of the Quarn Operating System on a virtual PC: in a
window when a display is available, else headless in virtual time.

The show's own options (any first character, either case):
  /B        swap red and blue in the whole palette
  /K1       restore the text mode straight after the banner
  /K2       end straight after the banner, leaving the banner on the screen
  /P        the author sequence after the final key
  /W        a start screen that waits for a key

Options of this program (those with a value as --name=VALUE or --name VALUE):
  --headless          run in virtual time without a window (the default
                      when there is no display; then, without --frames,
                      --record or --screenshot, the run goes into
                      ./bootshow.gif)
  --frames=DIR        write DIR/NNNNNN.png for every retrace period N whose
                      picture differs from the one written last (an earlier
                      run's frames there are removed first), then
                      DIR/frames.ffconcat, FFmpeg's concat list of them
  --record=FILE       )") +
        helpparagraph("write the whole run, every picture at its time, in the format the extension names: " +
                      formathelp()) +
        R"(
  --record-scale=N    every pixel of the recording and the screenshot as
                      N x N pixels, 1 to 8 (default 1)
  --record-hold=SECONDS
                      the recording's last picture lasts SECONDS longer
                      than the run, 0 to 60 (default 2 when the run ends
                      with the show's picture on the screen, 0 once the
                      text mode is back)
  --loop              the )" +
        loopingformats(false) + R"( plays for ever (default: once)
  --screenshot=FILE.png
                      write the last picture the display showed, a PNG
                      (another extension is refused; - for either:
                      standard output, a recording there is a GIF)
  --keys=SCRIPT       type keys: N:TEXT events separated by ';'; the bytes
                      of TEXT enter the key queue at the start of retrace N
  --adapter=PROFILE   settings of the virtual adapter, comma-separated:
                      vbe=off, mode101=off, winfunc=off, dosv=off,
                      winsize=KB, granularity=KB, vram=KB
  --refresh=HZ        the display's refresh rate, 1 to 1000 Hz with up to
                      three decimals (default 60; VGA's own: 59.94)
  --scale=integer|fit|N
                      how the picture fills the window: integer, the
                      largest whole scale that fits (exact pixels); fit,
                      the largest 4:3 size, drawn sharp; N, whole scales
                      opening at N. Default: the window opens at the
                      largest whole scale that fits the desktop; resized
                      or in full screen it is fitted where a whole scale
                      would leave over a quarter of its height unused
  --fullscreen        full-screen window
  --exit-at-end       the window closes as the show ends, after /K2 too
                      (without it the banner of /K2 stays in the window
                      until a key or its close, then the status is 2)
  --quiet-screen      no messages over the window's picture ("Paused",
                      "Saved bootshow-0001.png", "Press a key", the
                      full-screen hint)
  --vsync=on|off|auto present the pictures at the display's vertical sync
                      (auto, the default: where the desktop renders in
                      hardware)
  -h, --help          this text (whatever else is on the line)
  --version           the version and what this build holds
  --                  the words after it all go to the show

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
again. A line at the bottom of the picture says "Paused" while paused,
"Saved bootshow-NNNN.png" for 2 s, "Press a key" once the show has waited
3 s at its start screen, its final key or the end of /K2, and how to leave
full screen for 3 s on entering it; never in a recording, screenshot or
frame (--quiet-screen: never). Closing the window, or Ctrl-C, SIGTERM, SIGHUP or SIGPIPE, ends the
run; the output files are complete for what was shown.

Exit status:
  0    the show ended and the text mode was restored; headless, also
       when the key script ran dry at the show's final wait (the banner
       complete) and the program waited there for one second
  1    the display adapter was refused (its message says why)
  2    /K2: the show ended with the banner left on the screen (in a
       window: once a key was typed there or the window closed)
  3    headless: the key script ran dry and the program waited for a key
       at any other wait (the start screen, the author prompt), or held
       its screen, for one second (0 in a run without a display and
       without outputs, once ./bootshow.gif is written)
  4    the window was closed
  5    the window could not be opened
  6    the connection to the display was lost (the window killed or
       destroyed by another client, the X server gone, an X protocol error)
  64   a bad option, value or key script, a recording format this build
       cannot make, or two outputs naming one file (or a file of the
       frames folder)
  73   an output file or the frames folder cannot be created
  74   an output file (or standard output) could not be written
  129, 130, 141, 143
       ended by SIGHUP, SIGINT, SIGPIPE or SIGTERM
)";
    return text.c_str();
}

// Builds the lines of --version: the version, the default refresh rate, the window's library and
// the recording formats of this build.
std::string versiontext(const char* version) {
    std::string text = std::string("bootshow ") + version + "\n";
    // A fresh HostOptions holds the default rate, so the text follows a change of that default by
    // itself.
    uint32_t mhz = HostOptions().refresh.millihertz;
    std::string hz = std::to_string(mhz / 1000);
    if (mhz % 1000) {
        // Adding 1000 keeps the leading zeros of the thousandths, and substr(1) drops the added
        // digit. For 59940 the remainder 940 becomes "1940", then "940", and without its trailing
        // zero "94", giving 59.94; a remainder of 50 gives "05". The remainder is not zero here,
        // so a digit is left to keep.
        std::string fraction = std::to_string(1000 + mhz % 1000).substr(1);
        hz += "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
    }
    text += "refresh rate: " + hz + " Hz unless --refresh says otherwise\n";
    text += "window: SDL2, in bootshow-window.so\n";
#ifdef BOOTSHOW_VIDEO
    // Names the formats by who makes them, the program itself or the video module, so a build
    // without BOOTSHOW_VIDEO lists the first group alone.
    text += "recordings: " + formatnames(Maker::program) + "; " + formatnames(Maker::video) +
            " through FFmpeg, in bootshow-video.so\n";
#else
    text += "recordings: " + formatnames(Maker::program) + " only (built without FFmpeg)\n";
#endif
    return text;
}

}  // namespace host
