// The author sequence: the password setting and its digest, the prompt
// dialogue, the entry line, and the closing quotation with its hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "author/author.h"
#include "author/sha256.h"
#include "authortest.h"
#include "common/status.h"
#include "control/main.h"
#include "display/display.h"
#include "host/output.h"
#include "host/png.h"
#include "pc/virt/vpc.h"
#include "tests/harness.h"
#include "tests/recording.h"

using namespace bootshow;
using vpc::machine;
namespace fs = std::filesystem;

namespace {

// A path for scratch files of this test process, apart from any other run's.
std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "author-" + name + "-" + std::to_string(getpid());
}

// ---- The password as configured, and digests ----


// The configured author password, from the build folder's cache.
std::string password() { return configuredpassword(); }

std::string hexof(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++) out += digits[bytes[i] >> 4], out += digits[bytes[i] & 15];
    return out;
}

// SHA-256 of msg, fed in pieces of at most `piece` bytes.
std::string sha256hex(const std::string& msg, size_t piece = 65535) {
    Sha256 s;
    sha256begin(s);
    for (size_t at = 0; at < msg.size(); at += piece) {
        size_t n = std::min(piece, msg.size() - at);
        sha256add(s, reinterpret_cast<const uint8_t*>(msg.data()) + at, uint16_t(n));
    }
    uint8_t d[32];
    sha256end(s, d);
    return hexof(d, 32);
}

std::string flipcase(std::string s) {
    for (char& c : s)
        if (std::isalpha(static_cast<unsigned char>(c))) c = char(c ^ 0x20);
    return s;
}

// ---- Key scripts ----

struct Keys {
    uint32_t retrace;
    std::string bytes;
};

// Every byte as \xHH, so that any byte can be scripted.
std::string script(std::initializer_list<Keys> events) {
    std::string s;
    for (const Keys& e : events) {
        if (!s.empty()) s += ';';
        s += std::to_string(e.retrace) + ':';
        char hex[8];
        for (unsigned char c : e.bytes) std::snprintf(hex, sizeof hex, "\\x%02x", c), s += hex;
    }
    return s;
}

// ---- Pictures ----

// A page as it should look: text cells drawn as typestr and putfont draw them.
struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(vpc::kPageBytes, 0);

    void cell(int x, int y, uint8_t code, uint8_t bg, uint8_t fg) {
        uint8_t g[16];
        vpc::sbcsglyph(code, g);
        for (int i = 0; i < 16; i++)
            for (int j = 0; j < 8; j++) px[size_t(y + i) * vpc::kWidth + size_t(x + j)] = (g[i] << j) & 0x80 ? fg : bg;
    }
    void text(int x, int y, const std::string& s) {
        for (unsigned char c : s) cell(x, y, c, 0, 1), x += 8;
    }
    void block(int x, int y) { cell(x, y, ' ', 1, 0); }
};

std::vector<uint8_t> page(int p) {
    std::vector<uint8_t> px(vpc::kPageBytes);
    for (int y = 0; y < vpc::kHeight; y++)
        for (int x = 0; x < vpc::kWidth; x++) px[size_t(y) * vpc::kWidth + size_t(x)] = vpc::pagepixel(p, x, y);
    return px;
}

// Equal pictures, or how many pixels differ and where the first ones are;
// the actual picture is then written as a PNG beside the test's temporary files.
::testing::AssertionResult samepicture(const std::vector<uint8_t>& actual, const Canvas& want, const std::string& name) {
    int differ = 0;
    std::ostringstream where;
    for (size_t i = 0; i < actual.size(); i++)
        if (actual[i] != want.px[i] && differ++ < 12)
            where << " (" << i % vpc::kWidth << "," << i / vpc::kWidth << ")=" << int(actual[i]) << " not "
                  << int(want.px[i]);
    if (differ == 0) return ::testing::AssertionSuccess();
    std::string path = scratch(name) + ".png", error;
    host::writepng(path, vpc::Picture{actual.data(), machine.dac}, error);
    return ::testing::AssertionFailure() << name << ": " << differ << " pixels differ:" << where.str() << "\n(actual in "
                                         << path << ")";
}

enum Look { kBlank, kBlock, kStar, kOther };

// What an entry cell shows: nothing, the cursor block, an asterisk, or anything else.
Look lookat(const uint8_t* px, int x, int y) {
    static Canvas shapes = [] {
        Canvas c;
        c.block(8, 0);
        c.cell(16, 0, '*', 0, 1);
        return c;
    }();
    bool blank = true, block = true, star = true;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 8; j++) {
            uint8_t v = px[size_t(y + i) * vpc::kWidth + size_t(x + j)];
            blank &= v == 0;
            block &= v == shapes.px[size_t(i) * vpc::kWidth + size_t(8 + j)];
            star &= v == shapes.px[size_t(i) * vpc::kWidth + size_t(16 + j)];
        }
    return blank ? kBlank : block ? kBlock : star ? kStar : kOther;
}

// Hands every picture the display shows to a test's probe.
class Recorder : public host::Output {
public:
    std::function<void(uint32_t, const uint8_t*)> probe;
    std::map<uint32_t, std::vector<uint8_t>> snapshots;  // the pictures of these retraces, once asked for

    void keep(std::initializer_list<uint32_t> retraces) {
        for (uint32_t n : retraces) snapshots[n];
    }
    void picture(uint32_t n, const vpc::Picture& pic) override {
        if (probe) probe(n, pic.pixels);
        auto it = snapshots.find(n);
        if (it != snapshots.end()) it->second.assign(pic.pixels, pic.pixels + vpc::kPageBytes);
    }
};

// Remembers the retrace in which the program began to hold its screen.
class HoldWatch : public host::HeadlessHost {
public:
    using host::HeadlessHost::HeadlessHost;
    uint32_t heldat = 0;
    [[noreturn]] void hold() override {
        heldat = machine.retraces;
        host::HeadlessHost::hold();
    }
};

// ---- The prompt's geometry and pace ----

constexpr int kLeft = 236, kRow = 232, kEntryX = 276;
constexpr uint32_t kPromptKey = 20;   // a key during the blinking wait after the first line
constexpr uint32_t kKeyRead = 30;     // it is seen when the block is about to blink again
constexpr uint32_t kEntryStart = 87;  // the first picture of the entry line, block drawn
constexpr uint32_t kEntryKeys = 100;

int entrycell(int n) { return kEntryX + 8 * n; }

// The screen at the end of the dialogue: three lines, "pass:" and no cursor.
Canvas dialoguedone() {
    Canvas c;
    c.text(kLeft, 200, "attach cd 01 /");
    c.text(kLeft, 216, "enter author password");
    c.text(kLeft, kRow, "pass:");
    return c;
}

class Author : public Bench {
protected:
    Recorder rec;

    void start(const std::string& keys) {
        boot({}, keys);
        host_->addoutput(&rec);
        vesa();
    }
    // authorpass on a fresh machine with these keys; -1 when the run ended in it instead.
    int16_t prompt(const std::string& keys) {
        start(keys);
        try {
            return authorpass();
        } catch (const RunEnded& e) {
            return -1;
        }
    }
    // authorpass with keys, run until the watchdog ends it (the entry never ends).
    void promptwithoutend(const std::string& keys) {
        start(keys);
        try {
            authorpass();
            ADD_FAILURE() << "the entry ended";
        } catch (const RunEnded& e) {
            EXPECT_EQ(e.status, common::kStatusStopped);
        }
    }
    std::string passtext() const { return std::string(reinterpret_cast<const char*>(passbuf)); }
};

// ---- SHA-256 ----

TEST(Sha256, KnownDigests) {
    const struct {
        std::string msg;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // Around the block end: the padding fits, just fits, or needs a second block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.msg.size()));
        EXPECT_EQ(sha256hex(c.msg), c.digest);
        // Fed in pieces that end anywhere in a block, the digest is the same.
        for (size_t piece : {1u, 7u, 63u, 64u, 65u}) EXPECT_EQ(sha256hex(c.msg, piece), c.digest) << "pieces of " << piece;
    }
}

TEST(Sha256, HighBytesAreHashedAsUnsignedBytes) {
    std::string msg = "\x7f\x80\xff\x20";
    EXPECT_EQ(sha256hex(msg), "8e50142a70a70b578cc79f6c87b858d8fc37541ea4af8bbc4303fce5b1c4cef0");
}

// ---- The setting at configure time ----

struct Configured {
    int status;
    std::string log;
    std::string header;  // the generated digest header
};

std::string shellquote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Configures a small project that includes the password settings, in build
// folder dir: with -D, or with an initial-cache script (-C), the one way
// that keeps trailing spaces, which CMake strips from -D values.
Configured configure(const std::string& dir, const std::string& pw, bool initcache = false) {
    std::string src = dir + "-project";  // one of its own: ctest runs the tests side by side
    fs::create_directories(src);
    std::ofstream(src + "/CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\nproject(pwcheck NONE)\ninclude(\""
                                           << BOOTSHOW_SOURCE_DIR << "/cmake/password.cmake\")\n";
    std::string log = dir + ".log";
    std::string setting = shellquote("-DBOOTSHOW_AUTHOR_PASSWORD=" + pw);
    if (initcache) {
        std::ofstream(dir + ".cmake") << "set(BOOTSHOW_AUTHOR_PASSWORD [==[" << pw << "]==] CACHE STRING \"\")\n";
        setting = "-C " + shellquote(dir + ".cmake");
    }
    std::string cmd = shellquote(BOOTSHOW_CMAKE_COMMAND) + " " + setting + " -S " + shellquote(src) + " -B " +
                      shellquote(dir) + " >" + shellquote(log) + " 2>&1";
    int status = std::system(cmd.c_str());
    Configured c{status, readfile(log), readfile(dir + "/generated/authordigest.h")};
    fs::remove(log);
    fs::remove(dir + ".cmake");
    fs::remove_all(src);
    return c;
}

// The salt and digest of a generated header.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
    size_t i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    size_t j = s.find(b, i);
    return j == std::string::npos ? std::string() : s.substr(i, j - i);
}
std::string saltof(const std::string& header) { return between(header, "authorsalt[] = \"", "\""); }
std::string digestof(const std::string& header) {
    std::string list = between(header, "authordigest[32] = {", "}"), hex;
    for (size_t i = 0; (i = list.find("0x", i)) != std::string::npos; i += 4) hex += list.substr(i + 2, 2);
    return hex;
}

TEST(PasswordSetting, TheHeaderHoldsASaltAndTheDigestOfSaltAndPasswordNotTheText) {
    // Passwords that CMake could mangle: empty, spaces, a list separator,
    // backslashes and braces, DEL, eight characters.
    const struct {
        std::string pw;
        bool initcache;
    } cases[] = {{"", false},         {" x", false},        {"a;b\\c${}", false}, {"~\x7f!\"#'@", false},
                 {"12345678", false}, {"Q.RKVM", false},    {" ", true},          {" x  ", true},
                 {"a;b\\c${}", true}, {"]=] [[x", true}};
    int i = 0;
    for (const auto& [pw, initcache] : cases) {
        SCOPED_TRACE("case " + std::to_string(i));
        std::string dir = scratch("pw" + std::to_string(i++));
        fs::remove_all(dir);
        Configured c = configure(dir, pw, initcache);
        ASSERT_EQ(c.status, 0) << c.log;
        std::string salt = saltof(c.header);
        EXPECT_EQ(salt.size(), 32u);
        EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos) << salt;
        EXPECT_EQ(digestof(c.header), sha256hex(salt + pw));
        if (pw.size() >= 3) {
            EXPECT_EQ(c.header.find(pw), std::string::npos);
        }
        fs::remove_all(dir);
    }
}

// The password as the hex digits of its bytes, in both cases: how a copy of
// the setting would hold it.
std::vector<std::string> hexforms(const std::string& pw) {
    std::string lower = hexof(reinterpret_cast<const uint8_t*>(pw.data()), pw.size()), upper = lower;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return {lower, upper};
}

// The files of a build folder, its cache aside, that hold one of the needles
// (named by their place in the list: a message must not be another copy).
std::vector<std::string> copiesoutsidethecache(const std::string& dir, const std::vector<std::string>& needles) {
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied)) {
        if (!e.is_regular_file() || e.path().filename() == "CMakeCache.txt") continue;
        std::string bytes = readfile(e.path().string());
        for (size_t i = 0; i < needles.size(); i++)
            if (bytes.find(needles[i]) != std::string::npos)
                found.push_back(e.path().string() + " holds form " + std::to_string(i));
    }
    return found;
}

TEST(PasswordSetting, TheTextStaysOnlyInTheCache) {
    std::string dir = scratch("pwonly");
    fs::remove_all(dir);
    const std::string pw = "Zq8#xK!w";
    Configured c = configure(dir, pw);
    ASSERT_EQ(c.status, 0) << c.log;
    std::vector<std::string> needles = hexforms(pw);
    needles.push_back(pw);
    EXPECT_EQ(copiesoutsidethecache(dir, needles), std::vector<std::string>{});
    fs::remove_all(dir);
}

// Every file of this build folder: its headers, its test commands (the tests
// that type the password read it from the cache when they run), its
// programs, the test programs and their objects, the DOS test programs and
// the page. The tests held the delivered password's text (a key script, a
// comparison), and so did bootshow_tests and RTTEST.COM.
TEST(PasswordSetting, TheBuildFolderHoldsThePasswordOnlyInItsCache) {
    std::string pw = password();
    if (pw.size() < 4) GTEST_SKIP() << "a password this short occurs in any binary";
    std::string dir = fs::path(BOOTSHOW_CACHE_FILE).parent_path();
    std::vector<std::string> needles = hexforms(pw);
    needles.push_back(pw);
    EXPECT_EQ(copiesoutsidethecache(dir, needles), std::vector<std::string>{});
    for (const char* program : {"bootshow", "bootshow_tests", "dos/RTTEST.COM"})
        EXPECT_TRUE(fs::exists(dir + "/" + program)) << program << ": the scan must see the programs";
}

TEST(PasswordSetting, AnEmptyPasswordWarnsThatEnterAloneOpensTheQuotation) {
    std::string dir = scratch("pwempty");
    fs::remove_all(dir);
    Configured empty = configure(dir, "");
    ASSERT_EQ(empty.status, 0) << empty.log;
    EXPECT_NE(empty.log.find("CMake Warning"), std::string::npos) << empty.log;
    EXPECT_NE(empty.log.find("Enter alone"), std::string::npos) << empty.log;
    fs::remove_all(dir);
    Configured set = configure(dir, "x");
    EXPECT_EQ(set.log.find("Warning"), std::string::npos) << set.log;
    fs::remove_all(dir);
}

TEST(PasswordSetting, TheSaltStaysWithThePasswordAndChangesWithIt) {
    std::string dir = scratch("pwsalt");
    fs::remove_all(dir);
    Configured a = configure(dir, "first");
    Configured b = configure(dir, "first");
    Configured c = configure(dir, "second");
    ASSERT_EQ(a.status, 0) << a.log;
    ASSERT_EQ(c.status, 0) << c.log;
    EXPECT_EQ(b.header, a.header);  // unchanged: nothing to rebuild
    EXPECT_NE(saltof(c.header), saltof(a.header));
    EXPECT_EQ(digestof(c.header), sha256hex(saltof(c.header) + "second"));
    // Another build folder of the same password gets a salt of its own.
    std::string other = scratch("pwsalt2");
    fs::remove_all(other);
    EXPECT_NE(saltof(configure(other, "first").header), saltof(a.header));
    fs::remove_all(dir);
    fs::remove_all(other);
}

TEST(PasswordSetting, AnUnfitPasswordStopsTheConfigureWithoutShowingIt) {
    const struct {
        std::string pw;
        const char* says;
    } cases[] = {
        {"123456789", "has 9 characters; the author password may have at most 8"},
        {"ab\tcd", "character 3 is the byte 0x09"},
        {"caf\xc3\xa9", "character 4 is the byte 0xc3"},
        {"\x80", "character 1 is the byte 0x80"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::string dir = scratch("pwbad" + std::to_string(i++));
        fs::remove_all(dir);
        Configured r = configure(dir, c.pw);
        EXPECT_NE(r.status, 0);
        // CMake wraps long messages; compare with the line breaks taken out.
        std::string flat;
        for (size_t at = 0; at < r.log.size(); at++) {
            if (r.log[at] == '\n') {
                while (at + 1 < r.log.size() && r.log[at + 1] == ' ') at++;
                flat += ' ';
            } else {
                flat += r.log[at];
            }
        }
        EXPECT_NE(flat.find(c.says), std::string::npos) << r.log;
        EXPECT_NE(flat.find("BOOTSHOW_AUTHOR_PASSWORD"), std::string::npos);
        if (c.pw.size() >= 3) {
            EXPECT_EQ(r.log.find(c.pw), std::string::npos) << r.log;
        }
        EXPECT_FALSE(fs::exists(dir + "/generated/authordigest.h"));
        fs::remove_all(dir);
    }
}

TEST(PasswordSetting, TheProgramsDoNotHoldThePasswordsText) {
    std::string pw = password();
    if (pw.size() < 4) GTEST_SKIP() << "a password this short occurs in any binary";
    fs::path bin = BOOTSHOW_BIN;
    int checked = 0;
    for (const fs::path& p : {bin, bin.parent_path() / "BOOTSHOW.COM"}) {
        if (!fs::exists(p)) continue;
        std::string bytes = readfile(p.string());
        ASSERT_FALSE(bytes.empty()) << p;
        EXPECT_EQ(bytes.find(pw), std::string::npos) << p;
        checked++;
    }
    EXPECT_GE(checked, 1);
}

// ---- The comparison ----

TEST_F(Author, PassmatchAnswersAsAByteForByteComparisonDoes) {
    std::string pw = password();
    std::vector<std::string> texts = {pw, "", flipcase(pw), pw + "x", pw + " ", " " + pw, "\x7f", "ABCDEFGH"};
    if (!pw.empty()) {
        texts.push_back(pw + pw.back());
        texts.push_back(pw.substr(0, pw.size() - 1));
        texts.push_back(pw.substr(1));
        std::string last = pw;
        last.back() = char(last.back() ^ 1);
        texts.push_back(last);
    }
    for (const std::string& t : texts) {
        uint8_t buf[16] = {};
        std::memcpy(buf, t.data(), t.size());
        // Named by their place in the list: a message never shows the password.
        EXPECT_EQ(passmatch(buf), t == pw ? 1 : 0) << "text " << (&t - texts.data());
    }
}

// ---- The entry line ----

struct Entry {
    const char* name;
    std::vector<Keys> keys;  // after the prompt key
    std::string kept;        // passbuf up to its terminating 0
    std::string rest;        // passbuf from the terminator on, when it matters
};

TEST_F(Author, TheEntryKeepsPrintableKeysAndDropsEverythingElse) {
    const std::string pw = password();
    const Entry cases[] = {
        {"Enter alone", {{kEntryKeys, "\r"}}, "", std::string(10, '\0')},
        {"a ninth key and more", {{kEntryKeys, "abcdefghijk\r"}}, "abcdefgh", std::string(2, '\0')},
        {"Backspace at the start", {{kEntryKeys, "\b\bab\r"}}, "ab", ""},
        {"Backspace in the middle", {{kEntryKeys, "ab\bc\r"}}, "ac", ""},
        {"Backspace after a ninth key", {{kEntryKeys, "abcdefghi\bx\r"}}, "abcdefgx", ""},
        {"0x7F is printable", {{kEntryKeys, "\x7f\x20\r"}}, "\x7f ", ""},
        {"Escape, Tab and control keys", {{kEntryKeys, "\x1b" "a\tb\x01\x1f\r"}}, "ab", ""},
        {"bytes from 0x80 up", {{kEntryKeys, "\x80\xa0\xdf\xfd\xffq\r"}}, "q", ""},
        {"a lead byte takes its trail byte", {{kEntryKeys, "\x81" "Ab\xe0" "Cd\xfc" "e\r"}}, "bd", ""},
        {"a lead byte takes even Enter", {{kEntryKeys, "\x9f\rz"}, {kEntryKeys + 20, "\r"}}, "z", ""},
        {"a lead byte alone takes nothing", {{kEntryKeys, "\x81"}, {kEntryKeys + 5, "A\r"}}, "A", ""},
        {"keys before the line are flushed", {{kPromptKey + 20, "early"}, {kEntryKeys, "ok\r"}}, "ok", ""},
        // An extended key arrives as 0, then its scan code: the 0 reads as no
        // key, and the scan code of F1 is the byte ';'.
        {"an extended key", {{kEntryKeys, std::string("\0\x3b\r", 3)}}, ";", ""},
    };
    for (const Entry& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = script({{kPromptKey, "q"}});
        for (const Keys& k : c.keys) {
            s += ';';
            s += script({k});
        }
        int16_t result = prompt(s);
        ASSERT_NE(result, -1) << "the entry did not end";
        EXPECT_EQ(passtext(), c.kept);
        EXPECT_EQ(result, c.kept == pw ? 1 : 0);
        std::string tail(reinterpret_cast<const char*>(passbuf) + c.kept.size(), 10 - c.kept.size());
        if (!c.rest.empty()) {
            EXPECT_EQ(tail, c.rest);
        }
        EXPECT_EQ(passbuf[9], 0);
    }
}

TEST_F(Author, ThePasswordMatchesAndTheSameLettersInAnotherCaseDoNot) {
    const std::string pw = password();
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, pw + "\r"}})), 1);
    EXPECT_TRUE(passtext() == pw);  // not EXPECT_EQ: a message never shows the password
    if (flipcase(pw) != pw) {
        EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, flipcase(pw) + "\r"}})), 0);
        EXPECT_TRUE(passtext() == flipcase(pw));
    }
    // A typing fault taken back with Backspace still matches.
    if (!pw.empty() && pw.size() < 8) {
        std::string fixed = pw.substr(0, 1) + "#\b" + pw.substr(1) + "\r";
        EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, fixed}})), 1);
    }
    // One character more or less does not.
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, pw + "!\r"}})), pw.size() < 8 ? 0 : 1);
    if (!pw.empty()) {
        EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, pw.substr(1) + "\r"}})), 0);
    }
}

TEST_F(Author, EnterIsActedOnInTheRetracePeriodItArrives) {
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, "ab"}, {kEntryKeys + 23, "\r"}})), 0);
    EXPECT_EQ(machine.retraces, kEntryKeys + 23);
    // The first key of the line is read in the retrace it arrives in, too.
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryStart, "\r"}})), 0);
    EXPECT_EQ(machine.retraces, kEntryStart);
}

// ---- The dialogue on the screen ----

TEST_F(Author, TheDialogueTypesItsLinesAndMovesThemUpOneRowAtATime) {
    const uint32_t typing = 14;       // "attach cd 01 /" at one character a retrace
    const uint32_t second = kKeyRead + 1;
    rec.keep({typing - 1, typing, typing + 1, kPromptKey, typing + 9, second, second + 19, second + 20,
              kEntryStart - 6, kEntryStart - 1, kEntryStart});
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, "abc\r"}})), 0);

    Canvas partial;  // the first line one character short
    partial.text(kLeft, kRow, "attach cd 01 ");
    EXPECT_TRUE(samepicture(rec.snapshots[typing - 1], partial, "first-line-typing"));

    // The first line, then the block right after it at x = 348: 8 retraces on, 8 off.
    Canvas hidden;
    hidden.text(kLeft, kRow, "attach cd 01 /");
    Canvas waiting = hidden;
    waiting.block(348, kRow);
    EXPECT_TRUE(samepicture(rec.snapshots[typing], hidden, "first-line-typed"));
    EXPECT_TRUE(samepicture(rec.snapshots[typing + 1], waiting, "waiting-block-on"));
    EXPECT_TRUE(samepicture(rec.snapshots[kPromptKey], waiting, "waiting-at-the-key"));
    EXPECT_TRUE(samepicture(rec.snapshots[typing + 9], hidden, "waiting-block-off"));

    // The key: the first line moves up at once and the second is typed under it.
    Canvas moved;
    moved.text(kLeft, 216, "attach cd 01 /");
    moved.text(kLeft, kRow, "e");
    EXPECT_TRUE(samepicture(rec.snapshots[second], moved, "second-line-begins"));
    moved.text(kLeft, kRow, "enter author password");
    Canvas almost = moved;
    almost.text(kLeft + 20 * 8, kRow, " ");
    EXPECT_TRUE(samepicture(rec.snapshots[second + 19], almost, "second-line-typing"));
    EXPECT_TRUE(samepicture(rec.snapshots[second + 20], moved, "second-line-typed"));
    EXPECT_TRUE(samepicture(rec.snapshots[kEntryStart - 6], moved, "pause-after-the-second-line"));

    // After the pause both lines move up, the longer one covering the first on
    // row 216, and "pass:" is typed.
    EXPECT_TRUE(samepicture(rec.snapshots[kEntryStart - 1], dialoguedone(), "pass-typed"));
    Canvas line = dialoguedone();
    line.block(kEntryX, kRow);
    EXPECT_TRUE(samepicture(rec.snapshots[kEntryStart], line, "entry-block-at-once"));

    // The end: the dialogue and three asterisks; the cursor cell is clear.
    Canvas done = dialoguedone();
    for (int n = 0; n < 3; n++) done.cell(entrycell(n), kRow, '*', 0, 1);
    EXPECT_TRUE(samepicture(page(0), done, "entry-ended"));
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_TRUE(samepicture(page(1), Canvas{}, "page-1-cleared"));
}

TEST_F(Author, TheBlockIsDrawnAtOnceThenShownEightStepsAndHiddenEight) {
    std::map<uint32_t, Look> cursor;
    rec.probe = [&](uint32_t n, const uint8_t* px) { cursor[n] = lookat(px, kEntryX, kRow); };
    promptwithoutend(script({{kPromptKey, " "}}));
    ASSERT_GT(cursor.size(), size_t(kEntryStart + 48));
    EXPECT_EQ(cursor[kEntryStart - 1], kBlank);
    for (uint32_t step = 0; step < 48; step++)
        EXPECT_EQ(cursor[kEntryStart + step], step % 16 < 8 ? kBlock : kBlank) << "step " << step;
}

TEST_F(Author, OnlyAsterisksAreEverShownAndOnlyEightOfThem) {
    // Every picture of the run: the entry cells show nothing but the block,
    // blanks and asterisks, and nothing stands after the ninth cell.
    int others = 0;
    uint32_t firstother = 0;
    rec.probe = [&](uint32_t n, const uint8_t* px) {
        if (n < kEntryStart) return;
        for (int cell = 0; cell < 12; cell++) {
            Look l = lookat(px, entrycell(cell), kRow);
            if (l == kOther || (cell > 8 && l != kBlank)) {
                if (others++ == 0) firstother = n;
            }
        }
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryKeys, "Secret-9XYZ"}, {kEntryKeys + 30, "\r"}})), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(others, 0) << "first in retrace " << firstother;
    EXPECT_EQ(passtext(), "Secret-9");
    Canvas done = dialoguedone();
    for (int n = 0; n < 8; n++) done.cell(entrycell(n), kRow, '*', 0, 1);
    EXPECT_TRUE(samepicture(page(0), done, "eight-asterisks"));
}

TEST_F(Author, AnAsteriskAppearsInTheRetraceItsKeyIsRead) {
    std::map<uint32_t, std::vector<Look>> cells;
    rec.probe = [&](uint32_t n, const uint8_t* px) {
        for (int c = 0; c < 3; c++) cells[n].push_back(lookat(px, entrycell(c), kRow));
    };
    // Keys arriving at P + 1 are read one per step: cell 0 in step 1, cell 1 in step 2.
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {kEntryStart + 1, "ab"}, {kEntryStart + 40, "\r"}})), 0);
    const uint32_t p = kEntryStart;
    EXPECT_EQ(cells[p], (std::vector<Look>{kBlock, kBlank, kBlank}));
    EXPECT_EQ(cells[p + 1], (std::vector<Look>{kBlock, kBlank, kBlank}));  // read at the end of this retrace
    EXPECT_EQ(cells[p + 2], (std::vector<Look>{kStar, kBlank, kBlank}));
    EXPECT_EQ(cells[p + 3], (std::vector<Look>{kStar, kStar, kBlank}));
    // The cursor moved on to cell 2 between blinks: it shows there at the next change.
    EXPECT_EQ(cells[p + 7], (std::vector<Look>{kStar, kStar, kBlank}));
    EXPECT_EQ(cells[p + 16], (std::vector<Look>{kStar, kStar, kBlock}));
}

TEST_F(Author, BackspaceHidesTheCursorAndTheAsteriskGoesAtTheNextBlink) {
    std::map<uint32_t, std::vector<Look>> cells;
    rec.probe = [&](uint32_t n, const uint8_t* px) {
        for (int c = 0; c < 3; c++) cells[n].push_back(lookat(px, entrycell(c), kRow));
    };
    const uint32_t p = kEntryStart;
    // Backspace at n = 0 while the block shows, later "ab" and a Backspace.
    EXPECT_EQ(prompt(script({{kPromptKey, " "}, {p + 3, "\b"}, {p + 17, "ab"}, {p + 21, "\b"}, {p + 60, "\r"}})), 0);
    EXPECT_EQ(passtext(), "a");
    EXPECT_EQ(cells[p + 3], (std::vector<Look>{kBlock, kBlank, kBlank}));
    EXPECT_EQ(cells[p + 4], (std::vector<Look>{kBlank, kBlank, kBlank}));  // hidden at once, n stays 0
    EXPECT_EQ(cells[p + 16], (std::vector<Look>{kBlock, kBlank, kBlank}));  // the beat goes on
    EXPECT_EQ(cells[p + 19], (std::vector<Look>{kStar, kStar, kBlank}));
    EXPECT_EQ(cells[p + 21], (std::vector<Look>{kStar, kStar, kBlank}));
    // The Backspace read at the end of p + 21: the cursor is now on cell 1,
    // whose asterisk stays until the blink hides it at step 24.
    EXPECT_EQ(cells[p + 22], (std::vector<Look>{kStar, kStar, kBlank}));
    EXPECT_EQ(cells[p + 23], (std::vector<Look>{kStar, kStar, kBlank}));
    EXPECT_EQ(cells[p + 24], (std::vector<Look>{kStar, kBlank, kBlank}));
    EXPECT_EQ(cells[p + 32], (std::vector<Look>{kStar, kBlock, kBlank}));
}

// ---- The run sequence around it ----

class AuthorRun : public Bench {
protected:
    // The retrace in which the show's final key is read when typed then.
    uint32_t finalkey() {
        boot();
        EXPECT_EQ(runmain({"/p"}), common::kStatusStopped);
        return machine.retraces;  // a second into the final wait: still waiting
    }
};

TEST_F(AuthorRun, WithK1ThePromptIsNeverReached) {
    boot({}, script({{1, "  "}}));
    EXPECT_EQ(runmain({"/p", "/k1"}), 0);
    EXPECT_EQ(machine.stats.keypolls, 0u);
    EXPECT_FALSE(machine.vesamode);
    EXPECT_EQ(machine.mem[0x449], 3);
}

TEST_F(AuthorRun, AWrongEntryRestoresTheModeAtOnceAndTheRightOneHoldsTheQuotation) {
    const uint32_t k = finalkey();
    boot({}, script({{k, " "}, {k + 40, " "}, {k + 120, "wrong"}, {k + 150, "\r"}}));
    EXPECT_EQ(runmain({"/p"}), 0);
    EXPECT_EQ(machine.retraces, k + 150);
    EXPECT_FALSE(machine.vesamode);
    EXPECT_EQ(machine.mem[0x449], 3);

    boot({}, script({{k, " "}, {k + 40, " "}, {k + 120, password() + "\r"}}));
    EXPECT_EQ(runmain({"/p"}), common::kStatusStopped);
    EXPECT_TRUE(machine.vesamode);
    Canvas quote;
    quote.text(176, 200, " Go to, let us go down, and there confound");
    quote.text(176, 216, "their language, that they may not understand");
    quote.text(176, 232, "one another's speech.");
    EXPECT_TRUE(samepicture(page(0), quote, "run-quotation"));
}

// ---- The closing quotation ----

const char* const kQuote[3] = {" Go to, let us go down, and there confound",
                               "their language, that they may not understand", "one another's speech."};

Canvas quotation() {
    Canvas c;
    for (int l = 0; l < 3; l++) c.text(176, 200 + 16 * l, kQuote[l]);
    return c;
}

class Closing : public Bench {
protected:
    Recorder rec;
    HoldWatch* watch = nullptr;

    // A fresh machine whose host notes when the hold begins; then closing, to the run's end.
    int run(const std::string& keys) {
        boot({}, keys);
        std::vector<common::KeyEvent> events;
        std::string error;
        EXPECT_TRUE(common::parsekeys(keys, events, error)) << error;
        auto w = std::make_unique<HoldWatch>(events);
        watch = w.get();
        host_ = std::move(w);
        host_->addoutput(&rec);
        vpc::reset({}, host_.get(), vpc::hertz(60));
        host_->typeearlykeys();
        vesa();
        try {
            closing();
        } catch (const RunEnded& e) {
            return e.status;
        }
        return -1;
    }
};

TEST_F(Closing, TheLinesEndAt511And527And343) {
    const int ends[3] = {511, 527, 343};
    for (int l = 0; l < 3; l++) EXPECT_EQ(176 + 8 * int(std::strlen(kQuote[l])) - 1, ends[l]);
    EXPECT_EQ(std::strlen(kQuote[0]) + std::strlen(kQuote[1]) + std::strlen(kQuote[2]), 107u);
}

TEST_F(Closing, OneCharacterEveryTwoRetracesThenTheHoldAfter334) {
    // The first picture in which each character's cell shows its glyph.
    std::vector<std::vector<uint32_t>> shown(3);
    for (int l = 0; l < 3; l++) shown[l].assign(std::strlen(kQuote[l]), 0);
    Canvas want = quotation();
    rec.probe = [&](uint32_t n, const uint8_t* px) {
        for (int l = 0; l < 3; l++)
            for (size_t i = 0; i < shown[l].size(); i++) {
                if (shown[l][i] || kQuote[l][i] == ' ') continue;
                int x = 176 + 8 * int(i), y = 200 + 16 * l;
                bool same = true;
                for (int r = 0; r < 16 && same; r++)
                    same = std::memcmp(px + size_t(y + r) * vpc::kWidth + x, &want.px[size_t(y + r) * vpc::kWidth + x], 8) == 0;
                if (same) shown[l][i] = n;
            }
    };
    uint8_t dac[768];
    std::memcpy(dac, machine.dac, sizeof dac);
    EXPECT_EQ(run(""), common::kStatusStopped);
    EXPECT_EQ(watch->heldat, 334u);
    // 60 retraces, then a character every 2, with 30 more between the lines.
    const uint32_t firstat[3] = {61, 175, 293};
    for (int l = 0; l < 3; l++)
        for (size_t i = 0; i < shown[l].size(); i++)
            if (kQuote[l][i] != ' ') {
                EXPECT_EQ(shown[l][i], firstat[l] + 2 * i) << "line " << l << " character " << i;
            }
    EXPECT_TRUE(samepicture(page(0), quotation(), "quotation"));
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_TRUE(samepicture(page(1), Canvas{}, "quotation-page-1"));
    EXPECT_EQ(std::memcmp(dac, machine.dac, sizeof dac), 0) << "the palette is left as it was";
}

TEST_F(Closing, KeysDuringTheQuotationAndTheHoldChangeNothing) {
    std::map<uint32_t, uint32_t> changes;  // retrace -> a digest of the picture, when it changed
    uint32_t last = 0;
    rec.probe = [&](uint32_t n, const uint8_t* px) {
        uint32_t h = 2166136261u;
        for (size_t i = 192 * vpc::kWidth; i < 256 * vpc::kWidth; i++) h = (h ^ px[i]) * 16777619u;
        if (h != last) changes[n] = h, last = h;
    };
    EXPECT_EQ(run(""), common::kStatusStopped);
    std::map<uint32_t, uint32_t> without = changes;
    changes.clear(), last = 0;
    EXPECT_EQ(run(script({{30, "a"}, {100, "\r\r"}, {200, "\b\x1b"}, {333, "x"}, {340, "\r"}})), common::kStatusStopped);
    EXPECT_EQ(changes, without);
    EXPECT_EQ(watch->heldat, 334u);
    EXPECT_EQ(machine.stats.keypolls, 0u);
    EXPECT_EQ(machine.stats.keyflushes, 0u);
    EXPECT_EQ(machine.keys.size(), 7u);  // all still waiting, unread
    EXPECT_TRUE(samepicture(page(0), quotation(), "quotation-with-keys"));
}

// ---- The whole program ----

TEST_F(AuthorRun, TheProgramWithTheRightPasswordEndsByItselfWithTheQuotationInItsLastFrame) {
    const uint32_t k = finalkey();  // the program's run is the same, retrace for retrace
    std::string dir = scratch("frames");
    fs::remove_all(dir);
    std::string keys = script({{k, " "}, {k + 40, " "}, {k + 120, password() + "\r"}});
    std::string err;
    EXPECT_EQ(runprogram("--headless --frames=" + dir + " /p --keys=" + shellquote(keys), &err), common::kStatusStopped);
    EXPECT_EQ(err, "");
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") names.push_back(e.path().filename());
    ASSERT_FALSE(names.empty());
    std::sort(names.begin(), names.end());
    IndexedPng last;
    ASSERT_TRUE(readindexedpng(dir + "/" + names.back(), last)) << names.back();
    ASSERT_EQ(last.width, 640);
    ASSERT_EQ(last.height, 480);
    EXPECT_TRUE(samepicture(last.pixels, quotation(), "program-last-frame"));
    fs::remove_all(dir);
}

}  // namespace
