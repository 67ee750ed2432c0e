// Tables made at build time: the Shift-JIS of typed text
// (tools/mksjis) and the glyphs of the system's own text (tools/mkglyphs
// --text-of).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include "host/window/sdlwindow.h"
#include "common/sjis.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | cp >> 6), s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | cp >> 12), s += char(0x80 | (cp >> 6 & 0x3F)), s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | cp >> 18), s += char(0x80 | (cp >> 12 & 0x3F)), s += char(0x80 | (cp >> 6 & 0x3F)),
            s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (char c : bytes) std::snprintf(b, sizeof b, "%02X ", uint8_t(c)), out += b;
    return out;
}

}  // namespace

// The page types what the window types: every character of the Basic
// Multilingual Plane, through the table, gives the bytes that iconv gives.
TEST(PageShiftJis, EveryCharacterGivesTheBytesTheWindowTypes) {
    int typed = 0, differ = 0;
    for (uint32_t cp = 0x20; cp <= 0xFFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string page = common::sjisbytes(cp), window = sdlwindow::textbytes(utf8(cp));
        if (!page.empty()) typed++;
        if (page != window && differ++ < 10)
            ADD_FAILURE() << "U+" << std::hex << cp << ": page " << hex(page) << ", window " << hex(window);
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(typed, 7000);  // JIS X 0208 and the extensions, not an empty table
}

TEST(PageShiftJis, KnownCodes) {
    struct Case {
        uint32_t cp;
        std::string bytes;
    };
    const Case cases[] = {
        {'a', "a"},                // ASCII as itself
        {0x65E5, "\x93\xFA"},      // 日: lead and trail byte
        {0xFF71, "\xB1"},          // half-width katakana A: one byte
        {0x3042, "\x82\xA0"},      // hiragana a
        {0x00E9, ""},              // e acute: no code in CP932, nothing typed
        {0x1F600, ""},             // beyond the plane: nothing
    };
    for (const Case& c : cases) EXPECT_EQ(hex(common::sjisbytes(c.cp)), hex(c.bytes)) << "U+" << std::hex << c.cp;
}

// The page's glyph table keeps the double-byte codes of string literals only:
// not those of comments, not a '"' taken for the start of a string.
TEST(PageGlyphs, TextOfKeepsTheDoubleByteCodesOfStringLiteralsOnly) {
    fs::path dir = fs::temp_directory_path() / ("bootshow-webglyphs-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "text.cpp") << "// \"\\x88\\x9f\" in a comment\n"
                                       "const char* a = \"ab\\x93\\xfa\\x96\\x7b\";  /* \"\\x82\\xa2\" */\n"
                                       "char q = '\"'; const char* n = \"\\x83\\x41\";\n"
                                       "const char* b = \"\\202\\240\" \"x\\\\\";\n";
    std::string out = (dir / "glyphs.cpp").string();
    std::string cmd = std::string(BOOTSHOW_MKGLYPHS) + " " + out + " " + BOOTSHOW_UNIFONT_JP + " " +
                      BOOTSHOW_UNIFONT_BASE + " --text-of " + (dir / "text.cpp").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out);
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    size_t at = table.find("dbcscodes[");
    ASSERT_NE(at, std::string::npos);
    std::string list = table.substr(at, table.find('}', at) - at);
    std::set<std::string> codes;
    for (size_t i = 0; (i = list.find("0x", i)) != std::string::npos; i += 6) codes.insert(list.substr(i + 2, 4));
    EXPECT_EQ(codes, (std::set<std::string>{"82A0", "8341", "93FA", "967B"}));
    EXPECT_NE(table.find("dbcscount = 4;"), std::string::npos);
}
