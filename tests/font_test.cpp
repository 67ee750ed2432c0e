// The font source on the virtual PC: the DOS/V service and its read
// routines, the glyph tables made from GNU Unifont, and the VGA BIOS font
// that stands in where the service refuses a size.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "display/font.h"
#include "pc/virt/vpc.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

// The glyph of one code point as a Unifont hex file has it.
std::string unifonthex(const char* file, uint32_t cp) {
    static std::map<std::string, std::map<uint32_t, std::string>> cache;
    auto& font = cache[file];
    if (font.empty()) {
        std::ifstream in(std::string("/usr/share/unifont/") + file);
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            if (colon != std::string::npos) font[std::stoul(line.substr(0, colon), nullptr, 16)] = line.substr(colon + 1);
        }
    }
    auto it = font.find(cp);
    return it == font.end() ? "" : it->second;
}

std::string tohex(const uint8_t* b, size_t n) {
    std::string s;
    char d[3];
    for (size_t i = 0; i < n; i++) std::snprintf(d, sizeof d, "%02X", b[i]), s += d;
    return s;
}

// The hollow box: a one-pixel frame one pixel inside the 16 x 16 cell.
std::string boxhex() {
    std::string s = "0000" "7FFE";
    for (int row = 2; row < 14; row++) s += "4002";
    return s + "7FFE" "0000";
}

std::string glyphhex(uint16_t code) {
    GlyphBuffer g;
    std::memset(g.bytes, 0xA5, sizeof g.bytes);
    getfont(code, g);
    return tohex(g.bytes, 32);
}

const std::string kEmpty16(32, '0');

class FontTables : public Bench {};

TEST_F(FontTables, SingleByteCodesAreAsciiAndHalfWidthKatakana) {
    struct Case {
        uint16_t code;
        uint32_t cp;  // 0: no character
    };
    const Case cases[] = {
        {0x20, 0x20}, {0x41, 0x41}, {0x5C, 0x5C}, {0x7E, 0x7E}, {0xA1, 0xFF61}, {0xB1, 0xFF71}, {0xDF, 0xFF9F},
        {0x00, 0},    {0x0D, 0},    {0x1F, 0},    {0x7F, 0},    {0x80, 0},      {0xA0, 0},      {0xE0, 0},
        {0xFF, 0},    {0x100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t out[16];
        std::memset(out, 0xA5, sizeof out);
        EXPECT_EQ(vpc::sbcsglyph(c.code, out), c.cp != 0);
        EXPECT_EQ(tohex(out, 16), c.cp ? unifonthex("unifont_jp.hex", c.cp) : std::string(32, '0'));
    }
}

// Shift-JIS codes and the characters that CP932 gives them.
TEST_F(FontTables, DoubleByteCodesAreShiftJisThroughCp932) {
    struct Case {
        uint16_t code;
        uint32_t cp;
    };
    const Case cases[] = {
        {0x8140, 0x3000},  // ideographic space: an empty cell, not a box
        {0x82A0, 0x3042},  // hiragana a, where the Japanese glyph differs from the base font's
        {0x88EA, 0x4E00},
        {0x815F, 0xFF3C},  // fullwidth reverse solidus
        {0x8740, 0x2460},  // NEC row 13: circled digit one
        {0xFA5C, 0x7E8A},  // IBM extension kanji
        {0xEAA4, 0x7199},  // the last JIS X 0208 kanji
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t out[32];
        vpc::dbcsglyph(c.code, out);
        std::string want = unifonthex("unifont_jp.hex", c.cp);
        ASSERT_EQ(want.size(), 64u);
        EXPECT_EQ(tohex(out, 32), want);
    }
    EXPECT_NE(unifonthex("unifont_jp.hex", 0x3042), unifonthex("unifont.hex", 0x3042));
}

TEST_F(FontTables, ADoubleByteCodeWithoutACharacterIsAHollowBox) {
    // Undecoded (row 9 is empty), user-defined (no glyph in any font), a trail
    // byte out of range, a lead byte out of range, and codes below any lead byte.
    const uint16_t codes[] = {0x8540, 0xF040, 0xF9FC, 0x8120, 0x81FD, 0xA1A1, 0x0100, 0x7FFF, 0xFFFF};
    for (uint16_t code : codes) {
        uint8_t out[32];
        vpc::dbcsglyph(code, out);
        EXPECT_EQ(tohex(out, 32), boxhex()) << std::hex << code;
    }
}

// Greek, Cyrillic and box drawing have 8-wide glyphs in Unifont: centred in
// the cell; box drawing and blocks carry their edge columns to the cell's edges.
TEST_F(FontTables, NarrowGlyphsAreCentredAndBoxDrawingJoins) {
    struct Case {
        uint16_t code;
        uint32_t cp;
        bool joins;
    };
    const Case cases[] = {
        {0x839F, 0x0391, false}, {0x8440, 0x0410, false}, {0x849F, 0x2500, true}, {0x84A0, 0x2502, true},
        {0x84A9, 0x253C, true}, {0x84AA, 0x2501, true}, {0xFA40, 0x2170, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string hex = unifonthex("unifont_jp.hex", c.cp);
        ASSERT_EQ(hex.size(), 32u);
        uint8_t out[32];
        vpc::dbcsglyph(c.code, out);
        for (int row = 0; row < 16; row++) {
            uint8_t b = uint8_t(std::stoul(hex.substr(2 * row, 2), nullptr, 16));
            uint16_t want = uint16_t(b << 4);
            if (c.joins && (b & 0x80)) want |= 0xF000;
            if (c.joins && (b & 0x01)) want |= 0x000F;
            EXPECT_EQ(uint16_t(out[2 * row] << 8 | out[2 * row + 1]), want) << "row " << row;
        }
    }
    // The horizontal line of U+2500 spans the whole cell; the vertical one of U+2502 stays one pixel wide.
    uint8_t h[32], v[32];
    vpc::dbcsglyph(0x849F, h);
    vpc::dbcsglyph(0x84A0, v);
    bool full = false;
    for (int row = 0; row < 16; row++) full |= h[2 * row] == 0xFF && h[2 * row + 1] == 0xFF;
    EXPECT_TRUE(full);
    for (int row = 0; row < 16; row++) EXPECT_EQ(__builtin_popcount(v[2 * row] << 8 | v[2 * row + 1]), 1) << row;
}

TEST_F(FontTables, TheVgaBiosFontHoldsTheSingleByteGlyphs) {
    Regs r{};
    r.ax = 0x1130;
    r.bx = 0x0600;
    intr(0x10, r);
    EXPECT_EQ(r.es, vpc::kRomSeg);
    EXPECT_EQ(r.bp, vpc::kRomFontOff);
    EXPECT_EQ(r.cx, 16);
    for (int code = 0; code < 256; code++) {
        uint8_t want[16], rom[16];
        vpc::sbcsglyph(uint16_t(code), want);
        for (int i = 0; i < 16; i++) rom[i] = peekb(farp(r.es, uint16_t(r.bp + code * 16 + i)));
        EXPECT_EQ(tohex(rom, 16), tohex(want, 16)) << code;
    }
}

class FontService : public Bench {};

TEST_F(FontService, AnswersBothSizesAndRefusesOthers) {
    struct Case {
        uint16_t bx, dx, bp;
        bool ok;
        uint16_t routine;
    };
    const Case cases[] = {
        {0x0000, 0x0810, 0, true, vpc::kFontSbcsOff}, {0x0100, 0x1010, 0, true, vpc::kFontDbcsOff},
        {0x0000, 0x1010, 0, false, 0},                {0x0100, 0x0810, 0, false, 0},
        {0x0200, 0x1010, 0, false, 0},                {0x0000, 0x0810, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bx << " " << c.dx << " " << c.bp);
        Regs r{};
        r.ax = 0x5000, r.bx = c.bx, r.dx = c.dx, r.bp = c.bp, r.es = 0x1234;
        intr(0x15, r);
        EXPECT_EQ(r.carry, c.ok ? 0 : 1);
        EXPECT_EQ(hibyte(r.ax) == 0, c.ok);
        if (c.ok) {
            EXPECT_EQ(farp(r.es, r.bx), farp(vpc::kRomSeg, c.routine));
        }
    }
}

TEST_F(FontService, WithoutDosVItAnswersCarryAh86AndLeavesEsBx) {
    vpc::Profile p;
    p.dosv = false;
    boot(p);
    for (uint16_t bx : {uint16_t(0x0000), uint16_t(0x0100)}) {
        Regs r{};
        r.ax = 0x5000, r.bx = bx, r.dx = bx ? 0x1010 : 0x0810, r.es = 0x1234;
        intr(0x15, r);
        EXPECT_EQ(r.carry, 1);
        EXPECT_EQ(hibyte(r.ax), 0x86);
        EXPECT_EQ(r.es, 0x1234);
        EXPECT_EQ(r.bx, bx);
    }
}

TEST_F(FontService, ReadRoutinesFillTheBufferAndReportDone) {
    uint8_t buf[32];
    std::memset(buf, 0xA5, sizeof buf);
    Regs r{};
    r.cx = 0x41;
    FarPtr at = farptr(buf);
    r.es = fpseg(at), r.si = fpoff(at), r.ax = 0xFFFF;
    farcall(farp(vpc::kRomSeg, vpc::kFontSbcsOff), r);
    EXPECT_EQ(lobyte(r.ax), 0);
    EXPECT_EQ(tohex(buf, 16), unifonthex("unifont_jp.hex", 0x41));
    std::string untouched;
    for (int i = 0; i < 16; i++) untouched += "A5";
    EXPECT_EQ(tohex(buf + 16, 16), untouched) << "an 8 x 16 glyph fills 16 bytes only";
    r.cx = 0x82A0, r.ax = 0xFFFF;
    farcall(farp(vpc::kRomSeg, vpc::kFontDbcsOff), r);
    EXPECT_EQ(lobyte(r.ax), 0);
    EXPECT_EQ(tohex(buf, 32), unifonthex("unifont_jp.hex", 0x3042));
    EXPECT_EQ(machine.stats.fontreads, 2u);
}

using FontServiceDeath = FontService;

// What the unmended font source did on a machine without the service: a far
// call through the ES:BX that the refusal left alone.
void farcallthroughrefusal() {
    Regs r{};
    r.ax = 0x5000;
    r.dx = 0x0810;
    intr(0x15, r);
    farcall(farp(r.es, r.bx), r);
}

void farcallto(uint16_t off) {
    Regs r{};
    farcall(farp(vpc::kRomSeg, off), r);
}

// The machine catches a far call where no routine is: through a refused
// answer, or into read routines of a size the service does not offer.
TEST_F(FontServiceDeath, AFarCallWhereNoRoutineIsAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vpc::Profile nodosv, nodbcs;
    nodosv.dosv = false;
    nodbcs.dosvdbcs = false;
    boot(nodosv);
    EXPECT_DEATH(farcallthroughrefusal(), "far call to 0000:0000, where no routine is");
    EXPECT_DEATH(farcallto(vpc::kFontSbcsOff), "far call to C000:0200, where no routine is");
    EXPECT_DEATH(farcallto(vpc::kFontDbcsOff), "far call to C000:0210, where no routine is");
    boot(nodbcs);
    EXPECT_DEATH(farcallto(vpc::kFontDbcsOff), "far call to C000:0210, where no routine is");
}

class Fontsource : public Bench {};

TEST_F(Fontsource, TheFirstGetfontObtainsBothRoutinesAndLaterOnesReuseThem) {
    EXPECT_EQ(fontsource.ready, 0);
    glyphhex(0x41);
    EXPECT_EQ(machine.stats.fontservice, 2u);
    EXPECT_EQ(fontsource.sbcs, farp(vpc::kRomSeg, vpc::kFontSbcsOff));
    EXPECT_EQ(fontsource.dbcs, farp(vpc::kRomSeg, vpc::kFontDbcsOff));
    EXPECT_EQ(fontsource.romfont, 0u);  // not needed while the service answers
    for (uint16_t code = 0; code < 300; code++) glyphhex(uint16_t(code * 219));
    EXPECT_EQ(machine.stats.fontservice, 2u);
    EXPECT_EQ(machine.stats.fontreads, 301u);
}

TEST_F(Fontsource, Code00FFIsSingleByteAnd0100DoubleByte) {
    EXPECT_EQ(glyphhex(0x0041), unifonthex("unifont_jp.hex", 0x41) + std::string(32, '0'));
    EXPECT_EQ(glyphhex(0x00FF), kEmpty16 + kEmpty16);  // the 8 x 16 routine: no character, an empty cell
    EXPECT_EQ(glyphhex(0x0100), boxhex());             // the 16 x 16 routine: no character, a box
    EXPECT_EQ(glyphhex(0x82A0), unifonthex("unifont_jp.hex", 0x3042));
}

// A machine without DOS/V: single-byte glyphs come from the VGA BIOS font,
// double-byte codes draw a box, and the service is asked only once.
TEST_F(Fontsource, WithoutTheServiceGlyphsComeFromTheBiosFontAndABox) {
    vpc::Profile p;
    p.dosv = false;
    boot(p);
    const uint16_t codes[] = {0x41, 0x20, 0x00, 0xB1, 0xFF, 0x0100, 0x82A0, 0x88EA, 0xFFFF};
    for (uint16_t code : codes) {
        uint8_t want[32] = {};
        if (code < 0x100) vpc::sbcsglyph(code, want);
        EXPECT_EQ(glyphhex(code), code < 0x100 ? tohex(want, 32) : boxhex()) << std::hex << code;
    }
    EXPECT_EQ(fontsource.sbcs, 0u);
    EXPECT_EQ(fontsource.dbcs, 0u);
    EXPECT_EQ(fontsource.romfont, farp(vpc::kRomSeg, vpc::kRomFontOff));
    EXPECT_EQ(machine.stats.fontservice, 2u);  // a refused service is not asked again at every glyph
    EXPECT_EQ(machine.stats.fontreads, 0u);
}

// Each size stands on its own: a service with only 8 x 16 glyphs still serves them.
TEST_F(Fontsource, ARefusedDoubleByteSizeLeavesTheSingleByteRoutine) {
    vpc::Profile p;
    p.dosvdbcs = false;
    boot(p);
    EXPECT_EQ(glyphhex(0x82A0), boxhex());
    EXPECT_EQ(glyphhex(0x41), unifonthex("unifont_jp.hex", 0x41) + kEmpty16);
    EXPECT_EQ(fontsource.sbcs, farp(vpc::kRomSeg, vpc::kFontSbcsOff));
    EXPECT_EQ(fontsource.dbcs, 0u);
    EXPECT_EQ(fontsource.romfont, 0u);
    EXPECT_EQ(machine.stats.fontreads, 1u);
    EXPECT_EQ(machine.stats.fontservice, 2u);
}

}  // namespace
