// The emblem: its frame table, its state, the numbers of its elements and
// the pages it leaves, and the banner typed over it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/status.h"
#include "display/display.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "raster/text.h"
#include "show/elements.h"
#include "show/show.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

constexpr float kStart = -0.234375f;

// The virtual adapter in mode 0x101 with both pages cleared, as the run
// sequence leaves it before the emblem.
class Emblem : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
        gcls(0);
    }
    // Frames 1 to n.
    void frames(int n) {
        for (int i = 0; i < n; i++) emblemframe();
    }
};

// ---- the frame loop and its state ----

TEST_F(Emblem, FrameTableSwitchesFlagsAndStopsPhasesInTheirFrames) {
    std::vector<EmblemState> at;  // at[k]: the state when frame k begins (at[0] unused)
    at.push_back(emblemstate);
    while (emblemstate.emblemdone == 0 && at.size() < 200) {
        at.push_back(emblemstate);
        emblemframe();
    }
    ASSERT_EQ(at.size(), 133u) << "the loop draws 132 frames";
    EXPECT_EQ(emblemstate.framecount, 132);
    at.push_back(emblemstate);  // at[133]: after the last frame

    // The frame in which a flag is first found set afterwards.
    auto setin = [&](int16_t EmblemState::*flag) {
        for (size_t k = 1; k < at.size(); k++)
            if (at[k].*flag) return int(k) - 1;
        return -1;
    };
    EXPECT_EQ(setin(&EmblemState::inneron), 21);
    EXPECT_EQ(setin(&EmblemState::coreon), 53);
    EXPECT_EQ(setin(&EmblemState::crosson), 64);
    EXPECT_EQ(setin(&EmblemState::midon), 69);
    EXPECT_EQ(setin(&EmblemState::emblemdone), 132);

    // The first frame that finds a phase at its limit.
    auto limitin = [&](float EmblemState::*phase, float limit) {
        for (size_t k = 1; k < at.size(); k++)
            if (at[k].*phase == limit) return int(k);
        return -1;
    };
    EXPECT_EQ(limitin(&EmblemState::outerphase, 0.75f), 64);
    EXPECT_EQ(limitin(&EmblemState::innerphase, 0.75f), 84);
    EXPECT_EQ(limitin(&EmblemState::hphase, 0.75f), 84);
    EXPECT_EQ(limitin(&EmblemState::corephase, 0.75f), 116);
    EXPECT_EQ(limitin(&EmblemState::ringphase, 1.0f), 116);
    EXPECT_EQ(limitin(&EmblemState::midphase, 0.75f), 132);
    EXPECT_EQ(limitin(&EmblemState::arcphase, 0.75f), 132);

    // Steps of exactly 1/64 in the frames the element is drawn, never past the limit.
    for (size_t k = 1; k + 1 < at.size(); k++) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const EmblemState &a = at[k], &b = at[k + 1];
        auto step = [](float before, float limit, bool drawn) {
            return drawn && before < limit ? before + 0.015625f : before;
        };
        EXPECT_EQ(b.outerphase, step(a.outerphase, 0.75f, true));
        // innerphase and hphase start equal and step in the same frames.
        EXPECT_EQ(b.innerphase, step(a.innerphase, 0.75f, b.inneron));
        EXPECT_EQ(b.hphase, b.innerphase);
        EXPECT_EQ(b.corephase, step(a.corephase, 0.75f, b.coreon));
        EXPECT_EQ(b.ringphase, step(a.ringphase, 1.0f, b.coreon));
        EXPECT_EQ(b.midphase, step(a.midphase, 0.75f, b.midon));
        EXPECT_EQ(b.arcphase, b.midphase);
        EXPECT_EQ(b.framecount, int(k));
    }
    // The ring's radius: 0 in its first frame (53), 36 from frame 116 on.
    EXPECT_EQ(at[53].ringphase, 0.015625f);
    EXPECT_EQ(ringradius(at[53].ringphase), 0);
    EXPECT_EQ(ringradius(at[115].ringphase), 35);
    EXPECT_EQ(ringradius(at[116].ringphase), 36);
    // The arcs: too small in frames 69 to 71, first drawn in frame 72 with radii 1 and 3.
    ArcCall c[2];
    for (int k = 69; k <= 71; k++) EXPECT_EQ(arccalls(at[k].arcphase, c), 0) << "frame " << k;
    EXPECT_EQ(phasescale(at[71].arcphase, 34), 1.59375f);
    ASSERT_EQ(arccalls(at[72].arcphase, c), 2);
    EXPECT_EQ(phasescale(at[72].arcphase, 34), 2.125f);
    EXPECT_EQ(c[0].rin, 1);
    EXPECT_EQ(c[0].rout, 3);
}

TEST_F(Emblem, LoopShowsEachPageDrawnLastAndEndsOnPageZero) {
    struct Shown : host::Output {
        std::vector<int> pages;
        void picture(uint32_t, const vpc::Picture&) override { pages.push_back(vpc::shownpage()); }
    } shown;
    host_->addoutput(&shown);
    uint32_t starts = machine.stats.displaystarts, retraces = machine.retraces;
    emblem();
    EXPECT_EQ(machine.stats.displaystarts - starts, 133u);
    EXPECT_EQ(machine.retraces - retraces, 133u) << "one frame a retrace";
    ASSERT_EQ(shown.pages.size(), 133u);
    // Frame k shows page (k - 1) mod 2; the end shows page 0, drawn in frame 132.
    for (size_t k = 1; k <= 132; k++) EXPECT_EQ(shown.pages[k - 1], int((k - 1) % 2)) << "frame " << k;
    EXPECT_EQ(shown.pages[132], 0);
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_EQ(video.drawbase, 0u) << "page 0 is also the draw page";

    const EmblemState& st = emblemstate;
    EXPECT_EQ(st.outerphase, 0.75f);
    EXPECT_EQ(st.midphase, 0.75f);
    EXPECT_EQ(st.innerphase, 0.75f);
    EXPECT_EQ(st.corephase, 0.75f);
    EXPECT_EQ(st.hphase, 0.75f);
    EXPECT_EQ(st.arcphase, 0.75f);
    EXPECT_EQ(st.ringphase, 1.0f);
    EXPECT_EQ(st.midon + st.inneron + st.crosson + st.coreon + st.emblemdone, 5);
    EXPECT_EQ(st.framecount, 132);
}

// ---- what the frames put on the pages ----

// A pixel of a page, set behind the system's back.
void poke(int page, int x, int y, uint8_t v) { machine.vram[size_t(page) * vpc::kPageBytes + y * 640 + x] = v; }

TEST_F(Emblem, CentreIsClearedInFramesOneToSixtyNineOnly) {
    // (170, 90) lies inside the cleared square and outside everything the emblem draws.
    for (int k = 1; k <= 132; k++) {
        int page = k % 2;
        poke(page, 170, 90, 77);
        poke(page, 168, 88, 77);
        poke(page, 472, 392, 77);
        poke(page, 167, 88, 77);
        poke(page, 473, 392, 77);
        emblemframe();
        uint8_t want = k <= 69 ? 0 : 77;
        EXPECT_EQ(vpc::pagepixel(page, 170, 90), want) << "frame " << k;
        EXPECT_EQ(vpc::pagepixel(page, 168, 88), want) << "frame " << k;
        EXPECT_EQ(vpc::pagepixel(page, 472, 392), want) << "frame " << k;
        EXPECT_EQ(vpc::pagepixel(page, 167, 88), 77) << "frame " << k;
        EXPECT_EQ(vpc::pagepixel(page, 473, 392), 77) << "frame " << k;
    }
}

// The fills of frame f in the order they ask for their tables: the nth of
// them is made to find no memory and names itself on stderr.
class EmblemFills : public Emblem {
protected:
    std::vector<std::string> fillsof(int f) {
        std::vector<std::string> names;
        for (int n = 1; n <= 16; n++) {
            boot();
            vesa();
            gcls(0);
            frames(f - 1);
            testing::internal::CaptureStderr();
            vpc::failalloc(n);
            emblemframe();
            vpc::failalloc(0);
            std::string err = testing::internal::GetCapturedStderr();
            if (err.empty()) break;
            size_t a = err.find('"'), b = err.rfind('"');
            names.push_back(a < b ? err.substr(a + 1, b - a - 1) : err);
            EXPECT_EQ(emblemstate.framecount, f) << "the frame goes on after a failed fill";
        }
        return names;
    }
};

TEST_F(EmblemFills, EachFrameFillsWhatItsFlagsAllow) {
    using Names = std::vector<std::string>;
    const std::string B = "boxfill", C = "circlethick", A = "arcthick";
    struct Case {
        int frame;
        Names fills;
        const char* what;
    };
    const Case cases[] = {
        {1, {B, B}, "the clear and the outer square"},
        {20, {B, B}, "as frame 1"},
        {21, {B, B, B}, "the inner square joins"},
        {52, {B, B, B}, "no core square yet"},
        {53, {B, B, B, B, C, C}, "the core square and the ring join"},
        {69, {B, B, B, B, C, C}, "the clear, outer, inner and core squares: no middle square yet"},
        {70, {B, B, B, B, C, C}, "the middle square in place of the clear"},
        {71, {B, B, B, B, C, C}, "arcs too small to draw"},
        {72, {B, B, B, B, C, C, A, A, A, A}, "the arcs join, two tables each"},
        {132, {B, B, B, B, C, C, A, A, A, A}, "the last frame"},
    };
    for (const Case& c : cases) EXPECT_EQ(fillsof(c.frame), c.fills) << "frame " << c.frame << ": " << c.what;
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Emblem, FirstFrameDrawsTheCrosshairAndATinyOuterSquareOnPageOne) {
    emblemframe();
    EXPECT_EQ(video.drawbase, vpc::kPageBytes) << "frame 1 draws page 1";
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            uint8_t v = vpc::pagepixel(1, x, y);
            bool cross = (y == 240 && ((x >= 32 && x <= 187) || (x >= 453 && x <= 608))) ||
                         (x == 320 && ((y >= 48 && y <= 107) || (y >= 373 && y <= 432)));
            bool square = x >= 318 && x <= 322 && y >= 238 && y <= 242;
            if (cross) {
                EXPECT_EQ(v, 1) << x << "," << y;
            } else if (!square) {
                EXPECT_EQ(v, 0) << x << "," << y;
            } else {
                EXPECT_LE(v, 2) << x << "," << y;
            }
            EXPECT_EQ(vpc::pagepixel(0, x, y), 0) << "page 0 untouched at " << x << "," << y;
        }
    // The corners, on the outline and the zero-length marks.
    const int cx[4] = {322, 321, 318, 319}, cy[4] = {239, 242, 241, 238};
    for (int k = 0; k < 4; k++) EXPECT_EQ(vpc::pagepixel(1, cx[k], cy[k]), 1) << "corner " << k;
    EXPECT_EQ(vpc::pagepixel(1, 320, 240), 2);
}

TEST_F(Emblem, FinalPictureLayersTheElementsInTheirOrder) {
    emblem();
    auto at = [](int x, int y) { return int(vpc::pagepixel(0, x, y)); };
    struct Probe {
        int x, y, colour;
        const char* what;
    };
    const Probe probes[] = {
        {100, 100, 0, "background"},
        {100, 240, 1, "crosshair, left"},
        {320, 60, 1, "crosshair, top"},
        {320, 108, 0, "between the crosshair and the outer square"},
        {320, 109, 1, "outer square's top edge"},
        {189, 300, 1, "outer square's left edge"},
        {188, 360, 1, "outer bracket outside the corner"},
        {190, 360, 1, "inner bracket inside the corner"},
        {191, 360, 2, "outer square"},
        {200, 200, 2, "outer square"},
        {320, 150, 8, "inner cross, vertical bar"},
        {200, 240, 1, "inner cross, horizontal bar"},
        {252, 200, 1, "middle outline"},
        {260, 180, 3, "middle square"},
        {260, 240, 1, "the cross's bar: the line figure's sixth line is left out"},
        {275, 250, 6, "H bar over the inner square's edge"},
        {278, 282, 4, "inner square"},
        {300, 260, 5, "core square"},
        {320, 274, 7, "line figure inside the ring"},
        {320, 275, 6, "ring, radius 35"},
        {320, 277, 6, "ring, radius 37"},
        {320, 278, 7, "line figure outside the ring"},
        {320, 240, 6, "the centre: the S over everything"},
        {320, 172, 6, "the top of the S"},
        {300, 172, 1, "middle outline"},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
    // Pages 0 and 1 differ only where frames 131 and 132 differ: inside the outer square.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            ASSERT_LE(at(x, y), 8);
            if (x < 189 || x > 451 || y < 109 || y > 371) {
                ASSERT_EQ(vpc::pagepixel(1, x, y), at(x, y)) << x << "," << y;
            }
        }
}

// ---- the numbers of the elements ----

struct Corners {
    int x[4], y[4];
};
void expectcorners(float p, float size, const Corners& want) {
    Quad q;
    squarecorners(phaseoffset(p, size, 0), q);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(q.x[k], want.x[k]) << "corner " << k << " size " << size << " phase " << p;
        EXPECT_EQ(q.y[k], want.y[k]) << "corner " << k << " size " << size << " phase " << p;
    }
}

TEST(EmblemNumbers, SquareCornersInTheFirstFrameAtPhaseZeroAndInTheLast) {
    EXPECT_EQ(phasescale(kStart, 186), 2.90625f);
    Offset o = phaseoffset(kStart, 186, 0);
    EXPECT_EQ(o.d, 2);
    EXPECT_EQ(o.e, -1);
    expectcorners(kStart, 186, {{322, 321, 318, 319}, {239, 242, 241, 238}});
    // The inner and core squares start as one point: a Quad whose corners coincide.
    EXPECT_EQ(phasescale(kStart, 65), 1.015625f);
    EXPECT_EQ(phasescale(kStart, 56), 0.875f);
    expectcorners(kStart, 65, {{320, 320, 320, 320}, {240, 240, 240, 240}});
    expectcorners(kStart, 56, {{320, 320, 320, 320}, {240, 240, 240, 240}});

    EXPECT_EQ(phasescale(0, 186), 46.5f);
    expectcorners(0, 186, {{366, 320, 274, 320}, {240, 286, 240, 194}});

    expectcorners(0.75f, 186, {{189, 189, 451, 451}, {371, 109, 109, 371}});
    expectcorners(0.75f, 97, {{252, 252, 388, 388}, {308, 172, 172, 308}});
    expectcorners(0.75f, 65, {{275, 275, 365, 365}, {285, 195, 195, 285}});
    expectcorners(0.75f, 56, {{281, 281, 359, 359}, {279, 201, 201, 279}});
}

TEST(EmblemNumbers, CornerMarksInTheFirstFrameAtPhaseZeroAndInTheLast) {
    Segment s[8];
    // First frame: every outer mark starts and ends at its corner.
    for (auto km : {std::array<float, 2>{187, 26}, std::array<float, 2>{185, 24}}) {
        marksegments(kStart, km[0], km[1], s);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(s[i].x1, s[i].x2) << i;
            EXPECT_EQ(s[i].y1, s[i].y2) << i;
        }
    }
    // Phase 0: both outer sets have the diamond's corners, u = -4, v = 4, D = -4, E = -4.
    for (auto km : {std::array<float, 2>{187, 26}, std::array<float, 2>{185, 24}}) {
        marksegments(0, km[0], km[1], s);
        const int cx[4] = {366, 320, 274, 320}, cy[4] = {240, 286, 240, 194};
        const int u = -4, v = 4, D = -4, E = -4;
        const int mx[8] = {u, -v, -u, v, D, -E, -D, E}, my[8] = {v, u, -v, -u, E, D, -E, -D};
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(s[i].x1, cx[i % 4]) << "line " << i + 1 << " K " << km[0];
            EXPECT_EQ(s[i].y1, cy[i % 4]) << "line " << i + 1 << " K " << km[0];
            EXPECT_EQ(s[i].x2, cx[i % 4] + mx[i]) << "line " << i + 1 << " K " << km[0];
            EXPECT_EQ(s[i].y2, cy[i % 4] + my[i]) << "line " << i + 1 << " K " << km[0];
        }
    }
    marksegments(0, 187, 26, s);
    EXPECT_EQ((std::array<int, 4>{s[0].x1, s[0].y1, s[0].x2, s[0].y2}), (std::array<int, 4>{366, 240, 362, 244}));
    EXPECT_EQ((std::array<int, 4>{s[4].x1, s[4].y1, s[4].x2, s[4].y2}), (std::array<int, 4>{366, 240, 362, 236}));

    // Last frame: bigmarksout line by line.
    marksegments(0.75f, 187, 26, s);
    const int out[8][4] = {{188, 372, 188, 346}, {188, 108, 214, 108}, {452, 108, 452, 134}, {452, 372, 426, 372},
                           {188, 372, 214, 372}, {188, 108, 188, 134}, {452, 108, 426, 108}, {452, 372, 452, 346}};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ((std::array<int, 4>{s[i].x1, s[i].y1, s[i].x2, s[i].y2}),
                  (std::array<int, 4>{out[i][0], out[i][1], out[i][2], out[i][3]}))
            << "line " << i + 1;
    // The other sets: corners, then u = 0, v = -M, D = M, E = 0 at corner 0.
    struct Set {
        float K, M;
        int cx[4], cy[4];
    };
    const Set sets[] = {
        {185, 24, {190, 190, 450, 450}, {370, 110, 110, 370}},
        {98, 19, {251, 251, 389, 389}, {309, 171, 171, 309}},
        {96, 17, {253, 253, 387, 387}, {307, 173, 173, 307}},
    };
    for (const Set& set : sets) {
        marksegments(0.75f, set.K, set.M, s);
        const int m = int(set.M);
        const int mx[8] = {0, m, 0, -m, m, 0, -m, 0}, my[8] = {-m, 0, m, 0, 0, m, 0, -m};
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(s[i].x1, set.cx[i % 4]) << "K " << set.K << " line " << i + 1;
            EXPECT_EQ(s[i].y1, set.cy[i % 4]) << "K " << set.K << " line " << i + 1;
            EXPECT_EQ(s[i].x2 - s[i].x1, mx[i]) << "K " << set.K << " line " << i + 1;
            EXPECT_EQ(s[i].y2 - s[i].y1, my[i]) << "K " << set.K << " line " << i + 1;
        }
    }
}

std::vector<std::array<int, 4>> lines(const Segment* s, int n) {
    std::vector<std::array<int, 4>> v;
    for (int i = 0; i < n; i++) v.push_back({s[i].x1, s[i].y1, s[i].x2, s[i].y2});
    return v;
}
using Lines = std::vector<std::array<int, 4>>;

TEST(EmblemNumbers, LineFigureHasSixLinesUntilItsLastFrameThenFive) {
    Segment s[6];
    EXPECT_EQ(phaseoffset(0, 97, 0).d, 24);
    EXPECT_EQ(phaseoffset(0, 97, 0).e, 0);
    ASSERT_EQ(midlinesegments(0, s), 6);
    EXPECT_EQ(lines(s, 6), (Lines{{326, 246, 314, 258},
                                  {314, 234, 326, 222},
                                  {314, 246, 314, 258},
                                  {308, 252, 332, 228},
                                  {320, 240, 320, 252},
                                  {332, 252, 308, 228}}));
    EXPECT_EQ(phaseoffset(0.75f, 97, 0).d, -68);
    EXPECT_EQ(phaseoffset(0.75f, 97, 0).e, 68);
    ASSERT_EQ(midlinesegments(0.75f, s), 5);
    EXPECT_EQ(lines(s, 5), (Lines{{286, 240, 286, 172},
                                  {354, 240, 354, 308},
                                  {320, 206, 286, 172},
                                  {320, 172, 320, 308},
                                  {320, 240, 286, 206}}));
    EXPECT_EQ(midlinesegments(0.75f - 0.015625f, s), 6);
}

TEST(EmblemNumbers, HFigureStrokesAreThreeLinesEach) {
    Segment s[9];
    Offset g = phaseoffset(0, 45, 0.25f);
    EXPECT_EQ(g.d, 7);
    EXPECT_EQ(g.e, 7);
    hshapesegments(0, s);
    EXPECT_EQ(lines(s, 9), (Lines{{327, 247, 313, 233},
                                  {327, 248, 313, 234},
                                  {327, 246, 313, 232},
                                  {336, 240, 320, 256},
                                  {337, 240, 321, 256},
                                  {335, 240, 319, 256},
                                  {304, 240, 320, 224},
                                  {305, 240, 321, 224},
                                  {303, 240, 319, 224}}));
    // sin(pi) x 45 is about 5.5e-15: truncated to 0, so the crossbar is level.
    hshapesegments(0.75f, s);
    EXPECT_EQ(lines(s, 9), (Lines{{275, 240, 365, 240},
                                  {275, 241, 365, 241},
                                  {275, 239, 365, 239},
                                  {275, 285, 275, 195},
                                  {276, 285, 276, 195},
                                  {274, 285, 274, 195},
                                  {365, 195, 365, 285},
                                  {366, 195, 366, 285},
                                  {364, 195, 364, 285}}));
}

TEST(EmblemNumbers, ArcsFormAnSThroughTheCentre) {
    ArcCall c[2];
    ASSERT_EQ(arccalls(0, c), 2);
    EXPECT_EQ(c[0].cx, 314);
    EXPECT_EQ(c[0].cy, 246);
    EXPECT_DOUBLE_EQ(c[0].a0, -kPi / 4);
    EXPECT_DOUBLE_EQ(c[0].a1, 3 * kPi / 4);
    EXPECT_EQ(c[0].rin, 7);
    EXPECT_EQ(c[0].rout, 9);
    EXPECT_EQ(c[1].cx, 326);
    EXPECT_EQ(c[1].cy, 234);
    EXPECT_DOUBLE_EQ(c[1].a0, 3 * kPi / 4);
    EXPECT_DOUBLE_EQ(c[1].a1, -kPi / 4);
    EXPECT_EQ(c[1].rin, 7);
    EXPECT_EQ(c[1].rout, 9);
    // Last frame: cos(3 pi / 2) x 34 is about -6e-15, which iround takes to 0, not -1.
    ASSERT_EQ(arccalls(0.75f, c), 2);
    EXPECT_EQ(c[0].cx, 320);
    EXPECT_EQ(c[0].cy, 206);
    EXPECT_DOUBLE_EQ(c[0].a0, kPi / 2);
    EXPECT_DOUBLE_EQ(c[0].a1, 3 * kPi / 2);
    EXPECT_EQ(c[1].cx, 320);
    EXPECT_EQ(c[1].cy, 274);
    EXPECT_DOUBLE_EQ(c[1].a0, 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(c[1].a1, kPi / 2);
    for (const ArcCall& a : c) {
        EXPECT_EQ(a.rin, 33);
        EXPECT_EQ(a.rout, 35);
    }
    // The angles of the whole run: from -0.4375 pi and 0.5625 pi on.
    ASSERT_EQ(arccalls(-0.1875f, c), 2);
    EXPECT_DOUBLE_EQ(c[0].a0, -0.4375 * kPi);
    EXPECT_DOUBLE_EQ(c[0].a1, 0.5625 * kPi);
}

TEST(EmblemNumbers, EveryFrameOfTheRunTruncatesAwayFromAnIntegerOrOnAnAxis) {
    // The integers do not depend on the precision of the product: checked
    // for every phase and size of the run, double against long double.
    const float sizes[] = {186, 187, 185, 97, 98, 96, 65, 56, 45, 64, 26, 24, 19, 17, 34};
    const float turns[] = {0, 0.25f, 0.75f, -0.75f};
    for (int n = -15; n <= 48; n++) {
        float p = n / 64.0f;
        for (float k : sizes)
            for (float q : turns) {
                Offset o = phaseoffset(p, k, q);
                long double s = phasescale(p, k), a = ((long double)p + q) * (long double)kPi;
                EXPECT_EQ(o.d, (int16_t)(std::cos(a) * s)) << p << " " << k << " " << q;
                EXPECT_EQ(o.e, (int16_t)(std::sin(a) * s)) << p << " " << k << " " << q;
            }
    }
}

// ---- the whole show ----

// A digest of every picture scanned out: its pixels and DAC registers 0 to 8.
struct Pictures : host::Output {
    std::vector<uint64_t> pixels;
    std::vector<std::array<uint8_t, 27>> dac;
    void picture(uint32_t, const vpc::Picture& pic) override {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t i = 0; i < vpc::kPageBytes; i++) h = (h ^ pic.pixels[i]) * 1099511628211ull;
        pixels.push_back(h);
        std::array<uint8_t, 27> d;
        std::memcpy(d.data(), pic.dac, 27);
        dac.push_back(d);
    }
};

class Show : public Bench {};

TEST_F(Show, PlaysEmblemPauseFadePauseBannerInFiveHundredAndEightRetraces) {
    EXPECT_EQ(runmain({"/k2"}), 2);
    // The clear's showpage and the start palette's loadpal 1 each, the
    // emblem 133, the fade 153, the banner 172. The pauses of 20 and 30
    // begin in the retrace that the emblem's last showpage and the fade's
    // last loadpal return in, and wait for its end first: 19 and 29 more.
    EXPECT_EQ(machine.retraces, 1u + 1 + 133 + 19 + 153 + 29 + 172);
    EXPECT_EQ(machine.stats.dacblocks, 1u + 153) << "the start palette, then one upload a fade step";
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_TRUE(machine.vesamode) << "the banner stays on the screen";
    // The banner's red is the fade's entry 6; the emblem's bar shows at column 320.
    EXPECT_EQ(machine.dac[18], 59);
    EXPECT_EQ(machine.dac[19], 14);
    EXPECT_EQ(vpc::pagepixel(0, 320, 120), 8);
    EXPECT_EQ(vpc::pagepixel(0, 320, 150), 8);
    EXPECT_EQ(vpc::pagepixel(0, 321, 116), 0) << "the first cell of a right piece";
    EXPECT_EQ(vpc::pagepixel(0, 319, 116), 0) << "the last cell of a left piece";
}

TEST_F(Show, TheSwapExchangesRedAndBlueInEveryPictureAndNothingElse) {
    Pictures plain, swapped;
    host_->addoutput(&plain);
    EXPECT_EQ(runmain({"/k2"}), 2);
    boot();
    host_->addoutput(&swapped);
    EXPECT_EQ(runmain({"/k2", "/b"}), 2);
    ASSERT_EQ(plain.pixels.size(), swapped.pixels.size());
    ASSERT_EQ(plain.pixels.size(), 508u);
    // Picture 1 is the cleared page in the mode's default palette, before
    // the start palette: the swap acts only on what setpal stores.
    EXPECT_EQ(plain.dac[0], swapped.dac[0]);
    int differ = 0;
    for (size_t n = 1; n < plain.pixels.size(); n++) {
        ASSERT_EQ(plain.pixels[n], swapped.pixels[n]) << "picture " << n + 1;
        for (int i = 0; i < 9; i++) {
            const uint8_t *a = &plain.dac[n][3 * i], *b = &swapped.dac[n][3 * i];
            ASSERT_EQ(a[0], b[2]) << "picture " << n + 1 << " entry " << i;
            ASSERT_EQ(a[1], b[1]) << "picture " << n + 1 << " entry " << i;
            ASSERT_EQ(a[2], b[0]) << "picture " << n + 1 << " entry " << i;
            differ += a[0] != a[2];
        }
    }
    EXPECT_GT(differ, 0) << "the show has colours where red and blue differ";
}

TEST(ShowProgram, PlaysHeadlessToItsEndAndLeavesAsTheOptionsSay) {
    // Without keys the run waits for one after the banner until the watchdog
    // ends it: the whole show was played.
    EXPECT_EQ(runprogram("--headless"), common::kStatusDone);
    EXPECT_EQ(runprogram("--headless --keys='600: '"), 0);
    EXPECT_EQ(runprogram("--headless /k2"), 2);
    EXPECT_EQ(runprogram("--headless /k1"), 0);
}

}  // namespace
