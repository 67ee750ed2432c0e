// The Linux program as a user runs it: its own options, the key script, the
// adapter profiles and the PNG frames.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "common/keys.h"
#include "common/printable.h"
#include "common/settings.h"
#include "common/status.h"
#include "host/options.h"
#include "host/frames.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

// Builds a path that is unique to this process by adding the pid, and deletes whatever an earlier
// run left there. It does not create the folder, so either the program under test makes it or the
// test calls create_directories itself.
std::string tempdir(const std::string& name) {
    std::string d = ::testing::TempDir() + name + std::to_string(getpid());
    fs::remove_all(d);
    return d;
}

TEST(Program, RefusedAdaptersPrintTheirLineAndTouchNothing) {
    struct Case {
        const char* profile;
        const char* line;
    } cases[] = {
        {"vbe=off", "VESA BIOS - Not found.\n"},
        {"mode101=off", "VESA Mode [0101] - Not available.\n"},
        {"winsize=32", "VESA Winsize [32 Kb] - .\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        std::string dir = tempdir("refused");
        std::string err;
        // The whole error text is compared below, so these adapter refusals carry no "bootshow: "
        // prefix, unlike the option errors in the next test. They also end with status 1 rather
        // than the usage status.
        EXPECT_EQ(runprogram(std::string("--headless --frames=") + dir + " --adapter=" + c.profile, &err), 1);
        EXPECT_EQ(err, c.line);
        // is_empty throws when the path does not exist, and tempdir has just removed it. The check
        // therefore also needs the program to have created the folder before the adapter was
        // refused.
        EXPECT_TRUE(fs::is_empty(dir));  // no frame: the display was never set up
        fs::remove_all(dir);
    }
}

TEST(Program, BadOptionsAreRefusedWithOneLineAndStatus64) {
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x9b31m" would be read as one oversized escape. "\x1b[31m" needs no split, since '[' is not
    // a hex digit.
    const char* bad[] = {
        "--frobnicate", "--refresh=0", "--refresh=fast", "--adapter=vbe=maybe", "--adapter=colour=red",
        "--keys=5", "--keys=x:a", "--keys=5:\\q", "--keys=5:{F13}", "--frames", "--headless=yes", "--scale=0",
        // What a message quotes stays on its line, and sends the terminal no control.
        "--keys=5:{F1\nF2}", "--keys=5:\\\x1b", "--nope\x1b[31m", "--refresh=6\n0", "--adapter=vbe=o\nff",
        // C1's CSI in its UTF-8 form and alone, a right-to-left override that turns the line around.
        "--nope\xc2\x9b" "31m", "--nope\x9b" "31m", "--refresh=6\xe2\x80\xae" "0", "--keys=5:{F\xe2\x81\xa7" "1}",
    };
    for (const char* arg : bad) {
        SCOPED_TRACE(arg);
        std::string err;
        // The single quotes make the shell hand over backslashes, braces and newlines unchanged. A
        // new case must not contain a single quote itself, or it would end the quoting early.
        EXPECT_EQ(runprogram(std::string("--headless '") + arg + "'", &err), common::kStatusUsage);
        // An argument such as "--refresh=6\n0" quoted raw would add a second newline, so the count
        // shows that the quoted part was escaped as well as that the message is one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // rfind with position 0 can match only at the start of the string, which makes this a
        // prefix test.
        EXPECT_EQ(err.rfind("bootshow: ", 0), 0u) << err;
        // The set holds single bytes, so 9B is caught both alone and as the second byte of the
        // UTF-8 form C2 9B.
        EXPECT_EQ(err.find_first_of("\x1b\x9b"), std::string::npos) << err;
        EXPECT_EQ(err.find("\xe2\x80\xae"), std::string::npos) << err;
        EXPECT_EQ(err.find("\xe2\x81\xa7"), std::string::npos) << err;
    }
}

// C1 controls (CSI as C2 9B) and the bidirectional overrides reached the
// terminal raw: every byte of what is not printable text shows as \xHH.
TEST(Messages, ShowEveryControlAndBrokenUtf8AsHex) {
    // Several rows put the ends of an escaped range next to its neighbours. U+2066 and U+2069 turn
    // into hex while U+2065 and U+206A stay, and U+2029 and U+202F lie just outside U+202A to
    // U+202E. Invalid sequences are escaped byte by byte, so a cut-off E2 80 gives two escapes.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain ASCII ~", "plain ASCII ~"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"a\xc2\x80z\xc2\x9b", "a\\xc2\\x80z\\xc2\\x9b"},           // C1: U+0080, CSI
        {"\xc2\xa0\xc2\xbfgr\xc3\xbc\xc3\x9f", "\xc2\xa0\xc2\xbfgr\xc3\xbc\xc3\x9f"},  // NBSP, inverted ?, umlauts stay
        {"\xe2\x80\xaa\xe2\x80\xae", "\\xe2\\x80\\xaa\\xe2\\x80\\xae"},  // U+202A, U+202E
        {"\xe2\x80\xa9\xe2\x80\xaf", "\xe2\x80\xa9\xe2\x80\xaf"},            // U+2029, U+202F: not bidi controls
        {"\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xa5\xe2\x81\xaa", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9\xe2\x81\xa5\xe2\x81\xaa"},  // isolates
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},  // LRM, RLM, ALM
        {"\xe3\x82\xab\xf0\x9f\x98\x80", "\xe3\x82\xab\xf0\x9f\x98\x80"},  // kana, an emoji
        {"\x9b" "1m\xff\xc0\xaf", "\\x9b1m\\xff\\xc0\\xaf"},              // lone bytes, an overlong '/'
        {"\xe2\x80", "\\xe2\\x80"},                                             // cut short
        {"\xed\xa0\x80\xf4\x90\x80\x80", "\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},  // a surrogate, past U+10FFFF
        {"\xe0\x9f\xbf\xf0\x8f\xbf\xbf", "\\xe0\\x9f\\xbf\\xf0\\x8f\\xbf\\xbf"},  // overlong 3 and 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(common::printable(c.text), c.shown);
        // An escape consists of printable ASCII only, so a second pass must leave it alone. This
        // holds only while the backslash itself is not escaped: byte 01 becomes the four
        // characters \x01, and those come back unchanged.
        EXPECT_EQ(common::printable(c.shown), c.shown);  // what it shows it keeps: the fuzzers' check
    }
}

// The screenshot is a PNG: another extension is refused before the run, as --record's are.
TEST(Program, AScreenshotNamedForAnotherFormatIsRefused) {
    std::string dir = scratchdir("screenshotformat");
    for (const char* name : {"x.jpg", "x.PNG.gif", "x.webp"}) {
        // The text from the last dot on is what the message must name, so "x.PNG.gif" is refused
        // as ".gif" although ".PNG" occurs in it. Names in this loop need a dot, because substr
        // throws when rfind finds none.
        std::string err, ext = std::string(name).substr(std::string(name).rfind('.'));
        EXPECT_EQ(runprogram(std::string("--headless --screenshot=") + dir + "/" + name + " /k2", &err), common::kStatusUsage);
        EXPECT_EQ(err, "bootshow: --screenshot: no format is named " + ext + ": the screenshot is a PNG (.png)\n");
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is written";
    for (const char* name : {"x.png", "y.PNG", "noextension"}) {
        // Status 2 is what a completed run with /k2 is expected to return, not a failure of the
        // screenshot. The extension is matched without regard to case, and a name without one is
        // accepted and still holds a PNG.
        EXPECT_EQ(runprogram(std::string("--headless --screenshot=") + dir + "/" + name + " /k2"), 2) << name;
        IndexedPng png;
        EXPECT_TRUE(readindexedpng(dir + "/" + name, png)) << name;
    }
    fs::remove_all(dir);
}

TEST(Program, HelpNamesEveryOptionAndStatus) {
    std::string help = host::helptext();
    for (const char* word : {"--headless", "--frames=DIR", "--keys=SCRIPT", "--adapter=PROFILE", "--refresh=HZ",
                             "--record=FILE", "--record-scale=N", "--loop", "--screenshot=FILE.png", "--scale=integer|fit|N", "--record-hold=SECONDS", "--exit-at-end", "--quiet-screen",
                             "--fullscreen", "--version", "-h, --help", ".apng", ".mp4", ".webm", ".mkv",
                             "{F1}", "\\xHH", "Exit status", "64"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // The redirection works because the arguments pass through a shell, and it keeps the text out
    // of the test log.
    EXPECT_EQ(runprogram("--help >/dev/null"), 0);
    EXPECT_EQ(runprogram("--version >/dev/null"), 0);
}

TEST(Program, SystemOptionsPassThroughInEitherForm) {
    EXPECT_EQ(runprogram("--headless /k2"), 2);
    // The same switch with a dash and a capital letter must give the same status as /k2. The -k1
    // run returns 0, which shows that the status follows the digit.
    EXPECT_EQ(runprogram("--headless -K2"), 2);
    EXPECT_EQ(runprogram("--headless -k1"), 0);
}

TEST(Program, FramesAreIndexedPngsNamedByRetraceWithTheDacAsPalette) {
    std::string dir = tempdir("frames");
    ASSERT_EQ(runprogram("--headless --frames=" + dir + " /k2"), 2);
    std::vector<std::string> names;
    // The manifest lies in the same folder but is not a frame, so it is left out before the names
    // are checked.
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != host::kFramesManifest) names.push_back(e.path().filename());
    // directory_iterator gives no particular order. Sorting makes front() the same file on each
    // run, and since the names are equally long, the lowest numbered one.
    std::sort(names.begin(), names.end());
    // This has to be an ASSERT, because names.front() below is undefined on an empty vector.
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
        // Ten characters are six for the frame's number and four for ".png", which is why the
        // extension is read from index 6.
        EXPECT_EQ(n.size(), 10u) << n;
        EXPECT_EQ(n.substr(6), ".png") << n;
    }
    IndexedPng img;
    ASSERT_TRUE(readindexedpng(dir + "/" + names.front(), img));
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
    EXPECT_EQ(img.depth, 8);
    EXPECT_EQ(img.colortype, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(img.palettesize, 256);
    // The VGA default palette after the mode set: colour 15 is white, 63 << 2 | 63 >> 4.
    EXPECT_EQ(img.palette[15][0], 255);
    // The DAC's 6-bit levels are widened to 8 bits by repeating their top two bits at the bottom:
    // 42 gives 168 | 2 = 170, and 63 gives 252 | 3 = 255, so full intensity stays full.
    EXPECT_EQ(img.palette[1][2], (42 << 2) | (42 >> 4));
    fs::remove_all(dir);
}

TEST(Program, AnUncreatableFramesFolderIsRefusedBeforeTheRun) {
    std::string err;
    // No folder can be made under /proc even by root, so the result does not depend on the user
    // who runs the tests.
    EXPECT_EQ(runprogram("--headless --frames=/proc/no/such/dir", &err), common::kStatusCantCreate);
    EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
}

TEST(KeyScript, EscapesAndNamedKeysGiveTheirBytes) {
    std::vector<common::KeyEvent> ev;
    std::string error;
    // A semicolon ends an event and a brace opens a key name, so both need a backslash to stand
    // for themselves. The space after "40:" is a key, not padding. Event 701 yields eight bytes,
    // the last three being a backslash, a semicolon and a brace.
    ASSERT_TRUE(common::parsekeys("40: ;700:Q.RKVM\\r;701:\\b\\e\\t\\x82\\xa0\\\\\\;\\{;702:{F1}{Up}{Del}", ev, error))
        << error;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].retrace, 40u);
    EXPECT_EQ(ev[0].bytes, " ");
    EXPECT_EQ(ev[1].bytes, "Q.RKVM\r");
    EXPECT_EQ(ev[2].bytes, std::string("\b\x1b\t\x82\xa0\\;{"));
    // Each named key gives two bytes, a zero and then a scan code: F1 is 00 3B, Up 00 48, Del 00
    // 53. The explicit length 6 is needed because the string would otherwise end at the first
    // zero, leaving it empty.
    EXPECT_EQ(ev[3].bytes, std::string("\0\x3b\0\x48\0\x53", 6));
}

TEST(KeyScript, FaultsNameTheirPosition) {
    // Positions count from 1 and point to where the faulty item starts. In "1:x;12:\;;007:\x41"
    // the escaped semicolon takes characters 8 and 9 and ends nothing, the real separator is 10,
    // and 007 starts at 11; it reads as 7, which is below 12. The 23-digit number exceeds even 64
    // bits and must still be reported as too large instead of wrapping to a small value.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"5", "key script, character 2: expected ':' after the retrace number"},
        {"a:b", "key script, character 1: expected a retrace number"},
        {"5:ab\\", "key script, character 5: '\\' at the end of the script"},
        {"5:\\xg0", "key script, character 3: '\\x' needs two hex digits"},
        {"5:{Nope}", "key script, character 3: unknown key {Nope}"},
        {"5:{F1", "key script, character 3: '{' without '}'"},
        {"9:a;5:b", "key script, character 5: retrace numbers must not go down"},
        {"5:a;3:bcd", "key script, character 5: retrace numbers must not go down"},
        {"1:x;12:\\;;007:\\x41", "key script, character 11: retrace numbers must not go down"},
        {"4294967295: ", "key script, character 1: retrace number too large (0 to 4000000000)"},
        {"5:a;4000000001:b", "key script, character 5: retrace number too large (0 to 4000000000)"},
        {"99999999999999999999999:a", "key script, character 1: retrace number too large (0 to 4000000000)"},
    };
    for (const Case& c : cases) {
        std::vector<common::KeyEvent> ev;
        std::string error;
        EXPECT_FALSE(common::parsekeys(c.script, ev, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    std::vector<common::KeyEvent> ev;
    std::string error;
    // The limit itself is allowed, and it is the value that counts, not the number of digits:
    // thirteen digits with leading zeros still read as 4000000000.
    EXPECT_TRUE(common::parsekeys("0004000000000:a", ev, error)) << error;
    EXPECT_EQ(ev.at(0).retrace, 4000000000u);
}

// It was taken, and the run never ended: the counter wrapped at 2^32.
TEST(KeyScript, ARetraceTheCounterCannotPassIsRefusedBeforeTheRun) {
    std::string dir = tempdir("maxkey"), err;
    // tempdir leaves the path missing, and is_empty below needs a folder to look into.
    fs::create_directories(dir);
    // The quotes keep the space after the colon, which is the key to be sent, inside the argument.
    EXPECT_EQ(runprogram("--headless --record=" + dir + "/max.gif /w --keys='4294967295: '", &err),
              common::kStatusUsage);
    EXPECT_EQ(err, "bootshow: key script, character 1: retrace number too large (0 to 4000000000)\n");
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(AdapterProfile, SettingsAndRefusals) {
    vpc::Profile p;
    std::string error;
    ASSERT_TRUE(common::parseprofile("vbe=off,mode101=off,winfunc=off,dosv=off,winsize=32,granularity=4,vram=2048", p,
                                   error));
    EXPECT_FALSE(p.vbe);
    EXPECT_FALSE(p.mode101);
    EXPECT_FALSE(p.winfunc);
    EXPECT_FALSE(p.dosv);
    EXPECT_EQ(p.winsize, 32);
    EXPECT_EQ(p.granularity, 4);
    EXPECT_EQ(p.vramkb, 2048u);
    // Leading zeros are read alike.
    ASSERT_TRUE(common::parseprofile("vram=0000000002048,winsize=064,granularity=0", p, error)) << error;
    EXPECT_EQ(p.vramkb, 2048u);
    EXPECT_EQ(p.winsize, 64);
    EXPECT_EQ(p.granularity, 0);
    // Every refusal says what the setting takes.
    const struct {
        // The list is split at commas, so an empty text and the end of "vbe=on," both count as a
        // setting with an empty name. An on/off setting needs its value written out: "vbe" alone
        // is refused just like "vbe=".
        const char* text;
        const char* error;
    } bad[] = {
        {"vbe", "--adapter: bad setting 'vbe': vbe is on or off"},
        {"vbe=", "--adapter: bad setting 'vbe=': vbe is on or off"},
        {"dosv=maybe", "--adapter: bad setting 'dosv=maybe': dosv is on or off"},
        {"winsize=-1", "--adapter: bad setting 'winsize=-1': winsize is from 0 to 65535 KB"},
        {"vram=1", "--adapter: bad setting 'vram=1': vram is from 640 to 16384 KB"},
        {"vram=16385", "--adapter: bad setting 'vram=16385': vram is from 640 to 16384 KB"},
        {"granularity=x", "--adapter: bad setting 'granularity=x': granularity is from 0 to 65535 KB"},
        {"speed=1", "--adapter: unknown setting 'speed' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)"},
        {"", "--adapter: unknown setting '' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)"},
        {"vbe=on,", "--adapter: unknown setting '' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)"},
    };
    for (const auto& c : bad) {
        // A new profile for each case keeps anything set before a refusal, such as the vbe=on in
        // "vbe=on,", from reaching the next one.
        vpc::Profile q;
        EXPECT_FALSE(common::parseprofile(c.text, q, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

namespace {

// Found by the option fuzzer: a refusal quoted a value with its newline,
// which made it two lines (and could send a terminal escape sequences).
TEST(Settings, RefusalsQuoteControlBytesAsHex) {
    // The value starts with a digit, as a valid number would, and goes on with a newline and an
    // escape sequence.
    const std::string bad = "4\n\x1b[2J";
    std::string error;
    vpc::Profile p;
    vpc::Refresh rate{0};
    uint32_t n = 0;
    std::vector<common::KeyEvent> events;
    std::vector<std::string> errors;
    EXPECT_FALSE(common::parseprofile("vram=" + bad, p, error)), errors.push_back(error);
    // Here the bytes stand as the name of the setting instead of its value, which leads to the
    // unknown-setting refusal rather than the one for a bad value.
    EXPECT_FALSE(common::parseprofile(bad + "=1", p, error)), errors.push_back(error);
    EXPECT_FALSE(common::parserefresh(bad, rate, error)), errors.push_back(error);
    EXPECT_FALSE(common::parsescale(bad, n, error)), errors.push_back(error);
    EXPECT_FALSE(common::parserecordscale(bad, n, error)), errors.push_back(error);
    // The braces make the bytes a key name, so the script is refused for an unknown key.
    EXPECT_FALSE(common::parsekeys("5:{" + bad + "}", events, error)), errors.push_back(error);
    for (const std::string& e : errors) {
        EXPECT_EQ(e.find_first_of("\n\x1b"), std::string::npos) << e;
        EXPECT_NE(e.find("4\\x0a\\x1b[2J"), std::string::npos) << e;
    }
}

}  // namespace
