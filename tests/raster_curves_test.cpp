// The thick circle and the thick arc, checked pixel for pixel in the virtual
// adapter's memory, and the rounding and end points they rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "tests/harness.h"
#include "tests/raster_testing.h"

using namespace bootshow;
using namespace rastertest;

namespace {

const double pi = 3.141592653589793;

class Curves : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
    }
};

// The pixels of the midpoint circle, by the classic rule: d < 0 gives
// d + 4y + 6; otherwise d + 4(y - x) + 10 and x - 1; then y + 1.
Pixels midcircle(int cx, int cy, int r) {
    Pixels p;
    int x = r, y = 0, d = 3 - 2 * r;
    while (x >= y) {
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                p.insert({cx + sx * x, cy + sy * y});
                p.insert({cx + sx * y, cy + sy * x});
            }
        if (d < 0) {
            d += 4 * y + 6;
        } else {
            d += 4 * (y - x) + 10;
            x--;
        }
        y++;
    }
    return p;
}

// Every row of a set filled from its leftmost to its rightmost pixel.
Pixels filledrows(const Pixels& outline) {
    Pixels p;
    std::map<int, std::pair<int, int>> extent;
    for (const Pixel& q : outline) {
        auto it = extent.find(q.second);
        if (it == extent.end()) extent[q.second] = {q.first, q.first};
        else it->second = {std::min(it->second.first, q.first), std::max(it->second.second, q.first)};
    }
    for (auto& [y, e] : extent)
        for (int x = e.first; x <= e.second; x++) p.insert({x, y});
    return p;
}

Pixels where(const Pixels& in, bool (*keep)(const Pixel&)) {
    Pixels p;
    for (const Pixel& q : in)
        if (keep(q)) p.insert(q);
    return p;
}

// ---- circlethick ----

TEST_F(Curves, RingOfRadiusZeroIsFivePixels) {
    circlethick(320, 240, -1, 1, 3);
    EXPECT_TRUE(samepixels(drawn(), {{319, 240}, {320, 240}, {321, 240}, {320, 239}, {320, 241}}));
    EXPECT_TRUE(allcolour(drawn(), 3));
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Curves, RingWithoutAHoleIsTheWholeDisc) {
    for (int16_t r : {1, 2, 5, 8, 11, 30, 150}) {
        for (int16_t rin : {int16_t(0), int16_t(-1), int16_t(-7)}) {
            SCOPED_TRACE(testing::Message() << "radius " << r << ", inner " << rin);
            wipe();
            circlethick(320, 240, rin, r, 2);
            EXPECT_TRUE(samepixels(drawn(), filledrows(midcircle(320, 240, r))));
        }
    }
}

TEST_F(Curves, EqualRadiiGiveTheOutlineExceptWhereTheInnerTableKeepsTheOuterPixel) {
    circlethick(100, 100, 8, 8, 4);
    EXPECT_TRUE(samepixels(drawn(), midcircle(100, 100, 8)));
    wipe();
    circlethick(100, 100, 4, 4, 4);
    Pixels want = midcircle(100, 100, 4);
    for (Pixel q : {Pixel{98, 97}, Pixel{102, 97}, Pixel{98, 103}, Pixel{102, 103}}) {
        ASSERT_TRUE(want.count(q));
        want.erase(q);
    }
    EXPECT_TRUE(samepixels(drawn(), want));
    wipe();
    // Inner radius 11: row 8 ends with cx -/+ 8 although the circle has pixels at 7 and 8.
    circlethick(100, 100, 11, 11, 4);
    EXPECT_TRUE(midcircle(100, 100, 11).count({93, 108}));
    EXPECT_FALSE(drawn().count({93, 108}));
    EXPECT_TRUE(drawn().count({92, 108}));
    EXPECT_TRUE(drawn().count({108, 92}));
    EXPECT_FALSE(drawn().count({107, 92}));
}

TEST_F(Curves, RingFourToSixRowByRow) {
    circlethick(50, 60, 4, 6, 5);
    // Half widths per row distance k: the outer boundary and the hole's edge.
    const int outer[] = {6, 6, 6, 5, 4, 3, 2};
    const int inner[] = {4, 4, 3, 3, -1, -1, -1};  // -1: no hole on the row
    Pixels want;
    for (int k = 0; k <= 6; k++)
        for (int y : {60 - k, 60 + k})
            for (int dx = -outer[k]; dx <= outer[k]; dx++)
                if (inner[k] < 0 || dx <= -inner[k] || dx >= inner[k]) want.insert({50 + dx, y});
    EXPECT_TRUE(samepixels(drawn(), want));
    // On rows cy -/+ 3 the hole spans cx - 2 ... cx + 2.
    for (int y : {57, 63}) {
        EXPECT_TRUE(drawn().count({47, y}));
        EXPECT_FALSE(drawn().count({48, y}));
        EXPECT_FALSE(drawn().count({52, y}));
        EXPECT_TRUE(drawn().count({53, y}));
    }
}

TEST_F(Curves, RingsAreSymmetricAboutBothCentreLines) {
    const int16_t radii[][2] = {{4, 6}, {11, 13}, {0, 9}, {19, 21}, {30, 31}, {99, 101}, {-1, 1}, {7, 7}, {40, 90}};
    for (auto& r : radii) {
        SCOPED_TRACE(testing::Message() << r[0] << "/" << r[1]);
        wipe();
        circlethick(200, 200, r[0], r[1], 1);
        Pixels p = drawn();
        EXPECT_FALSE(p.empty());
        EXPECT_TRUE(samepixels(mirrored(p, 200, 200, true, false), p));
        EXPECT_TRUE(samepixels(mirrored(p, 200, 200, false, true), p));
    }
}

TEST_F(Curves, RingPartlyOffThePageDrawsItsVisiblePixels) {
    // Centres away from x = 0, where an inner boundary would read as an unwritten cell.
    struct Case {
        int16_t cx, cy, rin, rout;
    };
    const Case cases[] = {{630, 5, 10, 20}, {-30, 470, 10, 40}, {600, 100, 50, 60}, {320, 479, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy);
        wipe();
        // The same ring on page 1 around a centre where it fits whole.
        setdrawpage(1);
        circlethick(320, 240, c.rin, c.rout, 7);
        setdrawpage(0);
        circlethick(c.cx, c.cy, c.rin, c.rout, 7);
        EXPECT_TRUE(samepixels(drawn(0), onpage(shifted(drawn(1), c.cx - 320, c.cy - 240))));
    }
}

TEST_F(Curves, CirclethickWithoutMemoryReportsDrawsNothingAndTheRunGoesOn) {
    for (int nth : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        wipe();
        vpc::failalloc(nth);
        testing::internal::CaptureStderr();
        circlethick(320, 240, 20, 30, 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"circlethick\".\n");
        EXPECT_TRUE(drawn().empty());
        EXPECT_EQ(vpc::liveallocs(), 0u);
        testing::internal::CaptureStderr();
        circlethick(320, 240, 20, 30, 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(drawn().empty());
        EXPECT_EQ(vpc::liveallocs(), 0u);
    }
}

// ---- iround and arcends ----

TEST(Iround, HalvesGoAwayFromZero) {
    const double half_below = std::nextafter(0.5, 0.0);
    const struct {
        double x;
        int16_t want;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {1.4999, 1}, {-0.4, 0}, {0.0, 0}, {-0.5, -1}, {0.5, 1},
        {half_below, 1}, {-half_below, -1}, {7.49, 7}, {-7.51, -8}, {320.0, 320},
    };
    for (auto& c : cases) EXPECT_EQ(iround(c.x), c.want) << c.x;
}

TEST(Arcends, RadiusTenAroundTheCircle) {
    const struct {
        double a;
        int16_t x, y;
    } cases[] = {
        {0, 10, 0},          {pi / 6, 9, 5},     {pi / 3, 5, 9},       {pi / 2, 0, 10},      {5 * pi / 6, -9, 5},
        {pi, -10, 0},        {4 * pi / 3, -5, -9}, {3 * pi / 2, 0, -10}, {11 * pi / 6, 9, -5},
    };
    for (auto& c : cases) {
        int16_t xs = 99, ys = 99, xe = 99, ye = 99;
        arcends(c.a, pi / 2, 10, xs, ys, xe, ye);
        EXPECT_EQ(xs, c.x) << c.a;
        EXPECT_EQ(ys, c.y) << c.a;
        EXPECT_EQ(xe, 0);
        EXPECT_EQ(ye, 10);
        arcends(0, c.a, 10, xs, ys, xe, ye);
        EXPECT_EQ(xe, c.x) << c.a;
        EXPECT_EQ(ye, c.y) << c.a;
    }
}

// ---- arcthick ----

class Arcs : public Curves {
protected:
    // The ring 8/10 around (20, 20), drawn on page 1 and read back.
    Pixels ring() {
        setdrawpage(1);
        circlethick(20, 20, 8, 10, 1);
        setdrawpage(0);
        return drawn(1);
    }
};

Pixels row(const Pixels& p, int y) {
    Pixels r;
    for (const Pixel& q : p)
        if (q.second == y) r.insert(q);
    return r;
}

TEST_F(Arcs, HalfTurnFromZeroIsTheLowerHalfRing) {
    arcthick(20, 20, 0, pi, 8, 10, 6);
    Pixels p = drawn();
    EXPECT_TRUE(allcolour(p, 6));
    EXPECT_TRUE(samepixels(row(p, 20), runs({{20, 10, 12}, {20, 28, 30}})));
    EXPECT_TRUE(samepixels(row(p, 30), runs({{30, 17, 23}})));
    EXPECT_TRUE(samepixels(p, where(ring(), [](const Pixel& q) { return q.second >= 20; })));
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Arcs, HalfTurnThroughAngleZeroIsTheUpperHalfRing) {
    arcthick(20, 20, pi, 0, 8, 10, 6);
    Pixels p = drawn();
    EXPECT_TRUE(samepixels(row(p, 20), runs({{20, 10, 12}, {20, 28, 30}})));
    EXPECT_TRUE(samepixels(row(p, 10), runs({{10, 17, 23}})));
    EXPECT_TRUE(samepixels(p, where(ring(), [](const Pixel& q) { return q.second <= 20; })));
}

TEST_F(Arcs, QuarterEndingOnAnOctantBoundaryLeavesOctantTwoOut) {
    arcthick(20, 20, 0, pi / 2, 8, 10, 6);
    Pixels p = drawn();
    EXPECT_TRUE(samepixels(row(p, 20), runs({{20, 28, 30}})));
    EXPECT_TRUE(samepixels(row(p, 30), runs({{30, 20, 23}})));
    for (const Pixel& q : p) EXPECT_GE(q.first, 20) << q.first << "," << q.second;
    EXPECT_TRUE(samepixels(p, where(ring(), [](const Pixel& q) { return q.first >= 20 && q.second >= 20; })));
}

TEST_F(Arcs, NegativeStartAngleIsTheSameAsItsTurnLater) {
    arcthick(100, 100, -pi / 2, pi / 2, 30, 40, 6);
    Pixels negative = drawn();
    wipe();
    arcthick(100, 100, 3 * pi / 2, pi / 2, 30, 40, 6);
    EXPECT_TRUE(samepixels(drawn(), negative));
    // The right half of the ring: the ends close on the vertical through the centre.
    wipe();
    circlethick(100, 100, 30, 40, 6);
    EXPECT_TRUE(samepixels(negative, where(drawn(), [](const Pixel& q) { return q.first >= 100; })));
}

TEST_F(Arcs, TwoHalfTurnsMakeTheWholeRingWhateverTheirStart) {
    // The emblem's arcs: half-rings at any turn. Each cut closes without a gap
    // on either side; on some turns one pixel of an end edge lies just inside
    // the inner circle.
    circlethick(200, 200, 60, 70, 1);
    const Pixels ring = drawn();
    const struct {
        double turn;
        bool exact;
    } cases[] = {{0.0, true}, {0.3, true}, {0.5, true}, {1.2, true}, {0.1, false}, {0.25, false},
                 {0.9, false}, {1.6, false}, {1.75, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turn << " pi");
        double a0 = c.turn * pi, a1 = std::fmod(a0 + pi, 2 * pi);
        wipe();
        arcthick(200, 200, a0, a1, 60, 70, 1);
        arcthick(200, 200, a1, a0, 60, 70, 1);
        Pixels both = drawn();
        if (c.exact) {
            EXPECT_TRUE(samepixels(both, ring));
        } else {
            Pixels missing;
            for (const Pixel& q : ring)
                if (!both.count(q)) missing.insert(q);
            EXPECT_TRUE(samepixels(missing, {}));
            EXPECT_LE(both.size(), ring.size() + 2);
        }
    }
}

TEST_F(Arcs, StartJustBelowZeroDrawsLikeZero) {
    // -1e-17 + 2 pi rounds to 2 pi itself: the octant past the last, which
    // no pixel belongs to, and an end edge that lies flat.
    arcthick(100, 100, -1e-17, pi, 30, 40, 6);
    Pixels below = drawn();
    wipe();
    arcthick(100, 100, 0, pi, 30, 40, 6);
    EXPECT_TRUE(samepixels(below, drawn()));
    wipe();
    arcthick(100, 100, pi, -1e-17, 30, 40, 6);
    below = drawn();
    wipe();
    arcthick(100, 100, pi, std::nextafter(2 * pi, 0.0), 30, 40, 6);
    EXPECT_TRUE(samepixels(below, drawn()));
}

TEST_F(Arcs, EqualAnglesDrawTheRadialSegment) {
    arcthick(20, 20, 0.3 * pi, 0.3 * pi, 8, 12, 6);
    EXPECT_TRUE(samepixels(drawn(), {{25, 26}, {26, 27}, {26, 28}, {27, 29}, {27, 30}}));
}

TEST_F(Arcs, ArcPartlyOffThePageDrawsItsVisiblePixels) {
    struct Case {
        int16_t cx, cy;
        double a0, a1;
    };
    const Case cases[] = {{5, 3, 0.2, 3.5}, {630, 470, 4.0, 1.0}, {320, -20, 0, pi}, {-25, 240, -pi / 2, pi / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " " << c.a0 << " - " << c.a1);
        wipe();
        setdrawpage(1);
        arcthick(320, 240, c.a0, c.a1, 30, 40, 2);
        setdrawpage(0);
        arcthick(c.cx, c.cy, c.a0, c.a1, 30, 40, 2);
        EXPECT_TRUE(samepixels(drawn(0), onpage(shifted(drawn(1), c.cx - 320, c.cy - 240))));
    }
}

TEST_F(Arcs, ScannerWithoutATableHandsItsPixelsToPset) {
    // From 0 to pi / 2 the whole octants 0 and 1: the lower right quarter of the circle.
    arcscan(100, 100, 0, pi / 2, 12, 3, nullptr);
    EXPECT_TRUE(samepixels(drawn(), where(midcircle(100, 100, 12), [](const Pixel& q) {
                               return q.first >= 100 && q.second >= 100;
                           })));
    wipe();
    // Through angle 0, from 3 pi / 2 to pi / 2: the right half.
    arcscanwrap(100, 100, 3 * pi / 2, pi / 2, 12, 3, nullptr);
    EXPECT_TRUE(samepixels(drawn(), where(midcircle(100, 100, 12), [](const Pixel& q) { return q.first >= 100; })));
}

// The midpoint circle of radius 10 has, in its first octant, the points
// (10,0) (10,1) (10,2) (10,3) (9,4) (9,5) (8,6) (7,7).
TEST_F(Arcs, ScannersKeepThePixelWhereTheThresholdLiesAndStopBeyondIt) {
    // Octant 0, threshold y = 10 sin a0 = 3, up to pi / 4: octant 1 stays out.
    arcscan(100, 100, std::asin(0.3), pi / 4, 10, 3, nullptr);
    EXPECT_TRUE(samepixels(drawn(), {{110, 103}, {109, 104}, {109, 105}, {108, 106}, {107, 107}}));
    wipe();
    // Octant 6 (up and right), threshold x = 10 cos a0 = 3; a1 lies in octant 7.
    arcscan(100, 100, 2 * pi - std::acos(0.3), 5.6, 10, 3, nullptr);
    EXPECT_TRUE(samepixels(where(drawn(), [](const Pixel& q) { return q.second < 93; }),
                           {{103, 90}, {104, 91}, {105, 91}, {106, 92}}));
    wipe();
    // From pi / 2 on an octant boundary to an end in octant 2, whose threshold
    // x = 10 cos a1 = -3 is negative: this scanner compares with its magnitude.
    arcscan(100, 100, pi / 2, std::acos(-0.3), 10, 3, nullptr);
    EXPECT_TRUE(samepixels(drawn(), {{100, 110}, {99, 110}, {98, 110}, {97, 110}}));
    wipe();
    // The same end through angle 0 keeps the sign.
    arcscanwrap(100, 100, 6.0, std::acos(-0.3), 10, 3, nullptr);
    EXPECT_TRUE(samepixels(where(drawn(), [](const Pixel& q) { return q.first < 100; }),
                           {{99, 110}, {98, 110}, {97, 110}}));
    EXPECT_TRUE(drawn().count({100, 110}));
}

TEST_F(Arcs, ArcthickWithoutMemoryReportsDrawsNothingAndTheRunGoesOn) {
    for (int nth : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        wipe();
        vpc::failalloc(nth);
        testing::internal::CaptureStderr();
        arcthick(320, 240, 0, pi, 20, 30, 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"arcthick\".\n");
        EXPECT_TRUE(drawn().empty());
        EXPECT_EQ(vpc::liveallocs(), 0u);
        testing::internal::CaptureStderr();
        arcthick(320, 240, 0, pi, 20, 30, 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(drawn().empty());
        EXPECT_EQ(vpc::liveallocs(), 0u);
    }
}

}  // namespace
