// The banner: ten pieces typed over the emblem's page, their places, their
// timing, and the centre column they leave alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "show/elements.h"
#include "show/show.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

struct Piece {
    int x, y;
    const char* text;
};
const Piece kPieces[] = {
    {224, 116, " Quarn Opera"}, {321, 116, "ting System "}, {296, 132, "Ver"},        {321, 132, "1.0"},
    {264, 148, "for ALL"},      {321, 148, " KARNOS"},      {240, 334, " Copyright"}, {321, 334, " (C) 1997 "},
    {240, 350, "Hollow Pea"},   {321, 350, "k Research"},
};
constexpr uint8_t kUntouched = 9;  // a colour the banner never writes

struct Cell {
    int x, y;
    uint8_t code;
};
std::vector<Cell> cells() {
    std::vector<Cell> v;
    for (const Piece& p : kPieces)
        for (size_t i = 0; p.text[i]; i++) v.push_back({p.x + 8 * int(i), p.y, uint8_t(p.text[i])});
    return v;
}

// Cells no longer in the untouched colour, in every picture scanned out.
struct TypedCells : host::Output {
    std::vector<Cell> all = cells();
    std::vector<int> counts;
    void picture(uint32_t, const vpc::Picture& pic) override {
        int n = 0;
        for (const Cell& c : all) {
            bool typed = false;
            for (int r = 0; r < 16 && !typed; r++)
                for (int j = 0; j < 8 && !typed; j++) typed = pic.pixels[(c.y + r) * 640 + c.x + j] != kUntouched;
            n += typed;
        }
        counts.push_back(n);
    }
};

// Page 0 in one colour with the inner cross on it, displayed and drawn on, as after the emblem.
class Banner : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
        gcls(kUntouched);
        innercross();
        vsync();
    }
};

TEST_F(Banner, TenPiecesOfEightyFourCellsMeetAtTheCentreColumn) {
    uint32_t retraces = machine.retraces;
    banner();
    EXPECT_EQ(machine.retraces - retraces, 172u);
    std::vector<Cell> all = cells();
    ASSERT_EQ(all.size(), 84u);
    // Every cell is its glyph, ink 6 on 0; the left pieces end on column 319.
    std::vector<uint8_t> mark(640 * 480, 0);
    for (const Cell& c : all) {
        uint8_t bits[16];
        ASSERT_TRUE(vpc::sbcsglyph(c.code, bits));
        std::string want, got;  // the cell row by row: '#' ink 6, '.' background 0
        for (int r = 0; r < 16; r++)
            for (int j = 0; j < 8; j++) {
                want += bits[r] & (0x80 >> j) ? '#' : '.';
                uint8_t v = vpc::pagepixel(0, c.x + j, c.y + r);
                got += v == 6 ? '#' : v == 0 ? '.' : char('0' + v % 10);
                mark[(c.y + r) * 640 + c.x + j] = 1;
            }
        EXPECT_EQ(got, want) << "'" << char(c.code) << "' at " << c.x << "," << c.y;
    }
    for (const Piece& p : kPieces) {
        if (p.x < 320) {
            EXPECT_EQ(p.x + 8 * int(std::strlen(p.text)), 320) << p.text;
        }
    }
    // Nothing else changes: column 320 keeps the cross's colour 8 bar between the pieces.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (mark[y * 640 + x]) continue;
            int want = x == 320 && y >= 110 && y <= 370 ? 8 : y == 240 && x >= 190 && x <= 450 ? 1 : kUntouched;
            ASSERT_EQ(vpc::pagepixel(0, x, y), want) << x << "," << y;
        }
    for (int y : {116, 131, 132, 147, 148, 163, 334, 349, 350, 365}) EXPECT_EQ(vpc::pagepixel(0, 320, y), 8) << y;
    EXPECT_EQ(vpc::shownpage(), 0);
}

TEST_F(Banner, TypesOneCharacterEveryTwoRetracesWithFourBetweenTheGroups) {
    TypedCells typed;
    host_->addoutput(&typed);
    banner();
    ASSERT_EQ(typed.counts.size(), 172u);
    // Character j of the upper group (0 to 43) is drawn after 2j retraces,
    // character j of the lower group (44 to 83) after 2j + 4.
    for (int r = 1; r <= 172; r++) {
        int want = 0;
        for (int j = 0; j < 84; j++) want += (j < 44 ? 2 * j : 2 * j + 4) < r;
        EXPECT_EQ(typed.counts[r - 1], want) << "picture " << r;
    }
}

}  // namespace
