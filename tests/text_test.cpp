// Glyphs and text on the draw page: putfont's backgrounds and its bank
// re-mapping, putstr's Shift-JIS reading, typestr's pauses, and the start
// screen of option W, on a machine with and without the DOS/V service.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/font.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "raster/text.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

int cellwidth(uint16_t code) { return code < 0x100 ? 8 : 16; }

// The glyph bits of code as the machine's tables have them (bit 15 leftmost).
// Without the service a double-byte code is the hollow box.
std::vector<uint16_t> glyphrows(uint16_t code, bool service = true) {
    std::vector<uint16_t> rows(16);
    uint8_t b[32] = {};
    if (code < 0x100) {
        vpc::sbcsglyph(code, b);
        for (int i = 0; i < 16; i++) rows[i] = uint16_t(b[i] << 8);
    } else {
        vpc::dbcsglyph(service ? code : 0x0100, b);
        for (int i = 0; i < 16; i++) rows[i] = uint16_t(b[2 * i] << 8 | b[2 * i + 1]);
    }
    return rows;
}

// What a cell must hold: fg on ink, bg elsewhere, or `under` where bg is -1.
std::vector<uint8_t> wantcell(uint16_t code, int16_t bg, int16_t fg, uint8_t under, bool service = true) {
    std::vector<uint16_t> rows = glyphrows(code, service);
    int w = cellwidth(code);
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < w; j++)
            px.push_back(rows[i] & (0x8000 >> j) ? uint8_t(fg) : bg == -1 ? under : uint8_t(bg));
    return px;
}

std::vector<uint8_t> cellat(int page, int x, int y, int w) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < w; j++) px.push_back(vpc::pagepixel(page, x + j, y + i));
    return px;
}

void fillpages(uint8_t colour) { std::memset(machine.vram.data(), colour, 2 * vpc::kPageBytes); }

// Pixels of both pages that are not `colour`, outside the rectangle [x, x + w) x [y, y + 16) of `page`.
int strays(uint8_t colour, int page, int x, int y, int w) {
    int n = 0;
    for (int p = 0; p < 2; p++)
        for (int yy = 0; yy < vpc::kHeight; yy++)
            for (int xx = 0; xx < vpc::kWidth; xx++) {
                bool inside = p == page && xx >= x && xx < x + w && yy >= y && yy < y + 16;
                if (!inside && vpc::pagepixel(p, xx, yy) != colour) n++;
            }
    return n;
}

class Text : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
    }
};

TEST_F(Text, TransparentAndPaintedBackgrounds) {
    struct Case {
        uint16_t code;
        int16_t bg, fg;
    };
    const Case cases[] = {
        {'A', -1, 5},  {'A', 0, 5},  {'g', 3, 1},   {0x82A0, -1, 5}, {0x82A0, 0, 5},
        {0x88EA, 0x00FF, 1},  // 255 is a colour, not transparent
        {'W', 0x0203, 0x0105},  // only the low bytes are colours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " bg " << c.bg << " fg " << c.fg);
        fillpages(7);
        putfont(40, 40, c.code, c.bg, c.fg);
        int w = cellwidth(c.code);
        EXPECT_EQ(cellat(0, 40, 40, w), wantcell(c.code, c.bg == -1 ? -1 : lobyte(uint16_t(c.bg)), lobyte(uint16_t(c.fg)), 7));
        EXPECT_EQ(strays(7, 0, 40, 40, w), 0);
    }
}

TEST_F(Text, TheSpaceGlyphFillsOrClearsItsCell) {
    fillpages(7);
    putfont(80, 64, ' ', 1, 0);  // the cursor block
    EXPECT_EQ(cellat(0, 80, 64, 8), std::vector<uint8_t>(128, 1));
    putfont(80, 64, ' ', 0, 1);
    EXPECT_EQ(cellat(0, 80, 64, 8), std::vector<uint8_t>(128, 0));
    EXPECT_EQ(strays(7, 0, 80, 64, 8), 0);
}

// Page 0's first bank boundary (offset 65536) lies in row 102 at x = 256;
// page 1's bank 5 begins exactly at its row 32, x = 0.
struct Straddle {
    const char* name;
    int page, x, y;
};
const Straddle kStraddles8[] = {
    {"inside a row", 0, 252, 95},
    {"inside the first row", 0, 252, 102},
    {"inside the last row", 0, 253, 87},
    {"between rows, cell left of it", 0, 100, 95},
    {"between rows, cell right of it", 0, 300, 95},
    {"a row ends at the boundary", 0, 248, 95},
    {"a row starts at the boundary", 0, 256, 95},
    {"page 1, between rows at x = 0", 1, 0, 25},
    {"page 1, a row ends at the line end", 1, 632, 25},
};
const Straddle kStraddles16[] = {
    {"inside a row", 0, 248, 95},
    {"inside a row, odd", 0, 243, 98},
    {"inside the first row", 0, 250, 102},
    {"between rows, cell left of it", 0, 100, 95},
    {"between rows, cell right of it", 0, 300, 95},
    {"a row ends at the boundary", 0, 240, 95},
    {"a row starts at the boundary", 0, 256, 95},
    {"page 1, between rows at x = 0", 1, 0, 25},
    {"page 1, a row ends at the line end", 1, 624, 25},
};

void checkstraddles(const Straddle* cases, size_t n, uint16_t code) {
    int w = cellwidth(code);
    // The same glyph away from any boundary.
    fillpages(0);
    setdrawpage(0);
    putfont(16, 16, code, 2, 1);
    std::vector<uint8_t> reference = cellat(0, 16, 16, w);
    ASSERT_EQ(reference, wantcell(code, 2, 1, 0));
    for (size_t k = 0; k < n; k++) {
        const Straddle& c = cases[k];
        SCOPED_TRACE(testing::Message() << w << " wide, " << c.name);
        fillpages(0);
        setdrawpage(int16_t(c.page));
        putfont(int16_t(c.x), int16_t(c.y), code, 2, 1);
        EXPECT_EQ(cellat(c.page, c.x, c.y, w), reference);
        EXPECT_EQ(strays(0, c.page, c.x, c.y, w), 0);
    }
    setdrawpage(0);
}

TEST_F(Text, CellsStraddlingABankBoundaryLandInPlace) {
    checkstraddles(kStraddles8, std::size(kStraddles8), 'M');
    checkstraddles(kStraddles16, std::size(kStraddles16), 0xEA9F);      // a kanji of many strokes
    checkstraddles(kStraddles16, std::size(kStraddles16), 0x84A9);      // box drawing: ink to every edge
}

TEST_F(Text, CellsStraddleAlikeWithAFineGranularity) {
    vpc::Profile p;
    p.granularity = 4;
    boot(p);
    vesa();
    checkstraddles(kStraddles8, std::size(kStraddles8), 'M');
    checkstraddles(kStraddles16, std::size(kStraddles16), 0x82A0);
}

// The window moves once for a cell that crosses into the next bank, and not
// at all for a cell inside the bank already mapped.
TEST_F(Text, TheBankIsMappedOnlyWhereTheCursorWraps) {
    putfont(16, 16, 'A', 2, 1);
    EXPECT_EQ(machine.stats.setwindow, 1u);  // the first pixaddr of the run
    putfont(100, 16, 0x82A0, 2, 1);
    EXPECT_EQ(machine.stats.setwindow, 1u);
    putfont(248, 95, 0x82A0, 2, 1);
    EXPECT_EQ(machine.stats.setwindow, 2u);
    EXPECT_EQ(video.curbank, 1);
}

TEST_F(Text, SjisleadTellsTheLeadBytes) {
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(sjislead(uint8_t(c)), (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) << c;
}

// Each glyph of a string where putstr must have put it.
struct Placed {
    int x;
    uint16_t code;
};

void expectline(int y, const std::vector<Placed>& cells, int16_t bg, int16_t fg, uint8_t under, bool service = true) {
    for (const Placed& p : cells)
        EXPECT_EQ(cellat(0, p.x, y, cellwidth(p.code)), wantcell(p.code, bg, fg, under, service))
            << "cell " << std::hex << p.code << " at x " << std::dec << p.x;
}

TEST_F(Text, PutstrAdvances8Or16AndTakesAnyByteAfterALeadAsTrail) {
    fillpages(0);
    putstr(100, 200, "A\x82 B\x82\xA0" "C", 2, 1);
    expectline(200, {{100, 'A'}, {108, 0x8220}, {124, 'B'}, {132, 0x82A0}, {148, 'C'}}, 2, 1, 0);
    EXPECT_EQ(strays(0, 0, 100, 200, 56), 0);
}

// A lead byte just before the terminator takes it as trail byte; nothing
// after the terminator is read.
TEST_F(Text, PutstrStopsAtATerminatorAfterALeadByte) {
    fillpages(0);
    const char text[] = "A\x82\0Z";
    putstr(100, 200, text, 2, 1);
    expectline(200, {{100, 'A'}, {108, 0x8200}}, 2, 1, 0);
    EXPECT_EQ(strays(0, 0, 100, 200, 24), 0);
}

TEST_F(Text, PutstrOfAnEmptyStringDrawsNothing) {
    putstr(100, 200, "", 2, 1);
    EXPECT_EQ(strays(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(machine.stats.fontreads, 0u);
}

// Records, for every picture, whether two cells of page 0 show ink.
class InkWatch : public host::Output {
public:
    InkWatch(int x1, int x2, int y) : x1_(x1), x2_(x2), y_(y) {}
    void picture(uint32_t n, const vpc::Picture& pic) override { seen.push_back({n, inked(pic, x1_), inked(pic, x2_)}); }
    struct Seen {
        uint32_t n;
        bool first, second;
    };
    std::vector<Seen> seen;

private:
    bool inked(const vpc::Picture& pic, int x) const {
        for (int i = 0; i < 16; i++)
            for (int j = 0; j < 8; j++)
                if (pic.pixels[(y_ + i) * vpc::kWidth + x + j] == 1) return true;
        return false;
    }
    int x1_, x2_, y_;
};

TEST_F(Text, TypestrWithoutDelayOrTextDoesNotWait) {
    for (int16_t delay : {int16_t(0), int16_t(-4)}) {
        SCOPED_TRACE(delay);
        fillpages(7);
        uint32_t reads = machine.stats.portreads, retraces = machine.retraces;
        typestr(100, 300, "Hi", 1, delay);
        EXPECT_EQ(machine.stats.portreads, reads);
        EXPECT_EQ(machine.retraces, retraces);
        expectline(300, {{100, 'H'}, {108, 'i'}}, 0, 1, 7);
    }
    fillpages(7);
    uint32_t reads = machine.stats.portreads;
    typestr(100, 300, "", 1, 5);
    EXPECT_EQ(machine.stats.portreads, reads);
    EXPECT_EQ(strays(7, 0, 0, 0, 0), 0);
}

TEST_F(Text, TypestrPausesAfterEveryCharacterTheLastToo) {
    InkWatch watch(100, 108, 300);
    host_->addoutput(&watch);
    vsync();  // start just after a retrace
    uint32_t r0 = machine.retraces;
    typestr(100, 300, "AB", 1, 3);
    EXPECT_EQ(machine.retraces, r0 + 6);
    EXPECT_FALSE(vpc::inretrace(machine.host->now()));  // returns as the last retrace ends
    std::vector<InkWatch::Seen> after;
    for (const InkWatch::Seen& s : watch.seen)
        if (s.n > r0) after.push_back(s);
    ASSERT_EQ(after.size(), 6u);
    for (int k = 0; k < 6; k++) {
        EXPECT_TRUE(after[k].first) << k;
        EXPECT_EQ(after[k].second, k >= 3) << k;
    }
}

TEST_F(Text, TypestrDrawsBytesFrom80hUpAsSingleByteGlyphs) {
    fillpages(7);
    typestr(100, 300, "\x83\xB1" "A", 1, 0);
    expectline(300, {{100, 0x83}, {108, 0xB1}, {116, 'A'}}, 0, 1, 7);
    EXPECT_EQ(strays(7, 0, 100, 300, 24), 0);
    // putstr reads the same two bytes as one double-byte character.
    putstr(100, 340, "\x83\xB1" "A", 0, 1);
    expectline(340, {{100, 0x83B1}, {116, 'A'}}, 0, 1, 7);
}

class TextWithoutDosV : public Bench {
protected:
    void SetUp() override {
        vpc::Profile p;
        p.dosv = false;
        boot(p);
        vesa();
    }
};

// The mended font source: the texts still appear, from the VGA BIOS font,
// a double-byte code draws its box, and no far call goes to a font routine.
TEST_F(TextWithoutDosV, TextsAppearFromTheBiosFontWithABoxForDoubleBytes) {
    fillpages(0);
    putstr(100, 200, "Hit\x82\xA0" "k", -1, 1);
    expectline(200, {{100, 'H'}, {108, 'i'}, {116, 't'}, {124, 0x82A0}, {140, 'k'}}, -1, 1, 0, false);
    typestr(100, 240, "ok", 1, 1);
    expectline(240, {{100, 'o'}, {108, 'k'}}, 0, 1, 0, false);
    EXPECT_EQ(machine.stats.fontreads, 0u);
    EXPECT_EQ(machine.stats.fontservice, 2u);
}

// Copies of the pictures scanned out at chosen retraces.
class Snapshots : public host::Output {
public:
    explicit Snapshots(std::vector<uint32_t> at) : at_(std::move(at)) {}
    void picture(uint32_t n, const vpc::Picture& pic) override {
        if (!firstpalette && pic.dac[6] == 60 && pic.dac[7] == 15 && pic.dac[8] == 15) firstpalette = n;
        for (uint32_t a : at_)
            if (a == n) {
                pixels.emplace_back(pic.pixels, pic.pixels + vpc::kPageBytes);
                dacs.emplace_back(pic.dac, pic.dac + 768);
            }
    }
    std::vector<std::vector<uint8_t>> pixels, dacs;
    uint32_t firstpalette = 0;  // first picture with the start palette's entry 2

private:
    std::vector<uint32_t> at_;
};

// Option W: "Hit space key to start." in white at (228, 232) until the key.
class StartScreen : public Bench {};

TEST_F(StartScreen, ShowsItsLineInWhiteUntilTheKey) {
    for (bool dosv : {true, false}) {
        SCOPED_TRACE(dosv ? "with the DOS/V service" : "without it");
        vpc::Profile p;
        p.dosv = dosv;
        boot(p, "40: ");
        Snapshots shots({39});
        host_->addoutput(&shots);
        EXPECT_EQ(runmain({"/w", "/k2"}), 2);
        ASSERT_EQ(shots.pixels.size(), 1u);
        const std::vector<uint8_t>& px = shots.pixels[0];
        EXPECT_EQ(shots.dacs[0][3], 63);
        EXPECT_EQ(shots.dacs[0][4], 63);
        EXPECT_EQ(shots.dacs[0][5], 63);
        const char* line = "Hit space key to start.";
        int inked = 0, wrong = 0;
        for (int y = 0; y < vpc::kHeight; y++)
            for (int x = 0; x < vpc::kWidth; x++) {
                int k = (x - 228) / 8;
                bool incell = y >= 232 && y < 248 && x >= 228 && k < int(std::strlen(line));
                uint8_t want = 0;
                if (incell && glyphrows(uint8_t(line[k]))[y - 232] & (0x8000 >> ((x - 228) % 8))) want = 1;
                inked += want;
                wrong += px[y * vpc::kWidth + x] != want;
            }
        EXPECT_GT(inked, 200);
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(shots.firstpalette, 40u);  // the show goes on only after the key
        if (!dosv) {
            EXPECT_EQ(machine.stats.fontreads, 0u);
        }
    }
}

}  // namespace
