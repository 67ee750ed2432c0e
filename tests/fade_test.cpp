// The palette fade: the single-precision parameter and the palettes of its
// 153 steps as the DAC shows them, with and without the red/blue swap.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "show/show.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

using Rgb = std::array<int, 3>;
using Nine = std::array<Rgb, 9>;

// DAC registers 0 to 8 of every picture scanned out.
struct DacRecorder : host::Output {
    std::vector<Nine> pictures;
    void picture(uint32_t, const vpc::Picture& pic) override {
        Nine n;
        for (int i = 0; i < 9; i++) n[i] = {pic.dac[3 * i], pic.dac[3 * i + 1], pic.dac[3 * i + 2]};
        pictures.push_back(n);
    }
};

const Nine kStartPalette = {{{0, 0, 0}, {63, 63, 63}, {60, 15, 15}, {60, 30, 30}, {48, 48, 48},
                             {54, 54, 54}, {0, 0, 0}, {15, 15, 15}, {60, 15, 15}}};

class Fade : public Bench {
protected:
    // The start palette loaded, the retrace just over: as the pause before the fade leaves it.
    void prepare(int16_t swap) {
        vesa();
        swaprb = swap;
        for (int16_t i = 0; i < 9; i++) setpal(i, kStartPalette[i][0], kStartPalette[i][1], kStartPalette[i][2]);
        loadpal();
        vsync();
        host_->addoutput(&dac);
    }
    DacRecorder dac;
};

TEST(FadeParameter, SingleSumsGiveFiftyOneStepsEndingJustBelowOne) {
    std::vector<float> s;
    for (float v = 0; !(v > 1.0f); v = fadenext(v)) s.push_back(v);
    ASSERT_EQ(s.size(), 51u);
    EXPECT_EQ(s[50], 1.0f - 3 * 0x1p-23f);
    uint32_t bits;
    std::memcpy(&bits, &s[50], 4);
    EXPECT_EQ(bits, 0x3F7FFFFAu);
    EXPECT_GT(fadenext(s[50]), 1.0f);
    EXPECT_NEAR(fadenext(s[50]), 1.02f, 1e-6);
    // The x87 forms the sum in extended precision before the store rounds
    // it: the same 51 values.
    float x = 0;
    for (size_t i = 0; i < s.size(); i++) {
        EXPECT_EQ(x, s[i]) << "step " << i;
        volatile float stored = (float)((long double)x + (long double)0.02);
        x = stored;
    }
    EXPECT_GT(x, 1.0f);
    // The same sum kept in double stops after 50 steps: the rounding is the behaviour.
    int doublesteps = 0;
    for (double v = 0; !(v > 1.0); v += 0.02) doublesteps++;
    EXPECT_EQ(doublesteps, 50);
}

// What the table of first and last steps gives, entries 0 to 8.
struct Step {
    int index;  // 0 to 152
    Nine rgb;
};
const Step kSteps[] = {
    {0, {{{0, 0, 0}, {63, 63, 63}, {60, 15, 15}, {60, 30, 30}, {48, 48, 48}, {54, 54, 54}, {0, 0, 0}, {15, 7, 7}, {60, 15, 15}}}},
    {50, {{{0, 0, 0}, {63, 63, 63}, {20, 5, 5}, {60, 15, 15}, {59, 25, 25}, {59, 25, 25}, {59, 14, 14}, {59, 29, 29}, {62, 62, 62}}}},
    {51, {{{0, 0, 0}, {63, 63, 63}, {20, 5, 5}, {60, 15, 15}, {60, 24, 24}, {60, 24, 24}, {59, 14, 14}, {60, 30, 30}, {62, 62, 62}}}},
    {101, {{{0, 0, 0}, {63, 63, 63}, {0, 0, 0}, {20, 5, 5}, {60, 15, 15}, {60, 15, 15}, {59, 14, 14}, {62, 62, 62}, {62, 62, 62}}}},
    {102, {{{0, 0, 0}, {63, 63, 63}, {0, 0, 0}, {20, 5, 5}, {60, 15, 15}, {60, 15, 15}, {59, 14, 14}, {62, 62, 62}, {62, 62, 62}}}},
    {152, {{{0, 0, 0}, {63, 63, 63}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {59, 14, 14}, {62, 62, 62}, {62, 62, 62}}}},
};

Nine swapped(Nine n) {
    for (Rgb& c : n) std::swap(c[0], c[2]);
    return n;
}

void expectsteps(const std::vector<Nine>& pictures, bool swap) {
    ASSERT_EQ(pictures.size(), 153u) << "one picture a step";
    for (const Step& s : kSteps) {
        Nine want = swap ? swapped(s.rgb) : s.rgb;
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(pictures[s.index][i], want[i]) << "step " << s.index << " entry " << i;
    }
    // Each phase changes its picture in every step but where a truncation holds still,
    // and entries 0 and 1 never change.
    for (const Nine& n : pictures) {
        EXPECT_EQ(n[0], (Rgb{0, 0, 0}));
        EXPECT_EQ(n[1], (Rgb{63, 63, 63}));
    }
    // Entries that a phase keeps stay as the phase before left them.
    for (int k = 51; k < 153; k++) {
        EXPECT_EQ(pictures[k][6], pictures[50][6]) << "step " << k;
        EXPECT_EQ(pictures[k][8], pictures[50][8]) << "step " << k;
    }
    for (int k = 102; k < 153; k++) {
        EXPECT_EQ(pictures[k][2], pictures[101][2]) << "step " << k;
        EXPECT_EQ(pictures[k][7], pictures[101][7]) << "step " << k;
    }
}

TEST_F(Fade, ThreePhasesOfFiftyOneStepsOneRetraceEach) {
    prepare(0);
    uint32_t retraces = machine.retraces, blocks = machine.stats.dacblocks;
    fadepal();
    EXPECT_EQ(machine.retraces - retraces, 153u);
    EXPECT_EQ(machine.stats.dacblocks - blocks, 153u);
    expectsteps(dac.pictures, false);
    // The table keeps the end values; the banner types in entry 6.
    EXPECT_EQ(palette.rgb[6][0], 59);
    EXPECT_EQ(palette.rgb[6][1], 14);
    EXPECT_EQ(palette.rgb[7][1], 62);
}

TEST_F(Fade, WithTheSwapEveryStepHasRedAndBlueExchanged) {
    prepare(1);
    fadepal();
    expectsteps(dac.pictures, true);
    EXPECT_EQ(palette.rgb[6][0], 14);
    EXPECT_EQ(palette.rgb[6][2], 59);
}

TEST_F(Fade, ThePhaseBoundariesFallOnSteps51And102) {
    prepare(0);
    fadepal();
    ASSERT_EQ(dac.pictures.size(), 153u);
    // Entry 7 jumps to dark red at the first step, entry 4 from its phase-1
    // end to (60, 24, 24) at the first step of phase 2.
    EXPECT_EQ(dac.pictures[0][7], (Rgb{15, 7, 7}));
    EXPECT_EQ(dac.pictures[50][4], (Rgb{59, 25, 25}));
    EXPECT_EQ(dac.pictures[51][4], (Rgb{60, 24, 24}));
    // Phase 3 starts with entry 4 at (60, 15, 15), as phase 2 left it, and then falls.
    EXPECT_EQ(dac.pictures[103][4], (Rgb{58, 14, 14}));
}

}  // namespace
