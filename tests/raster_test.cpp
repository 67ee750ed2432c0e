// Pixels, lines, spans, the four-corner fill, rectangles and the page clear,
// checked pixel for pixel in the virtual adapter's memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "tests/harness.h"
#include "tests/raster_testing.h"

using namespace bootshow;
using namespace rastertest;
using vpc::machine;

namespace {

class Raster : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
    }
};

// ---- pset ----

TEST_F(Raster, PsetDropsEveryPixelOffThePageAndSetsTheLastOne) {
    const int16_t off[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-32768, 5}, {5, 32767}, {-1, -1}};
    for (auto& p : off) pset(p[0], p[1], 9);
    EXPECT_TRUE(drawn().empty());
    EXPECT_TRUE(drawn(1).empty());
    pset(639, 479, 0x1203);  // only the low byte is stored
    pset(0, 0, 4);
    EXPECT_TRUE(samepixels(drawn(), {{639, 479}, {0, 0}}));
    EXPECT_EQ(vpc::pagepixel(0, 639, 479), 3);
    EXPECT_TRUE(drawn(1).empty());
}

TEST_F(Raster, PsetLandsOnTheDrawPage) {
    setdrawpage(1);
    pset(639, 479, 6);
    pset(0, 0, 6);
    EXPECT_TRUE(drawn(0).empty());
    EXPECT_TRUE(samepixels(drawn(1), {{639, 479}, {0, 0}}));
    EXPECT_EQ(vpc::vrambyte(2 * 307200 - 1), 6);
}

// ---- line ----

// The k-th pixel of a line, k = 0 ... M, from its left end: k steps along the
// major axis and floor((floor(M / 2) + k m) / M) along the minor one.
Pixels idealline(int x1, int y1, int x2, int y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int dx = x2 - x1, dy = y2 - y1 > 0 ? y2 - y1 : y1 - y2, sy = y2 >= y1 ? 1 : -1;
    int M = dx >= dy ? dx : dy, m = dx >= dy ? dy : dx;
    Pixels p;
    for (int k = 0; k <= M; k++) {
        int minor = M ? (M / 2 + k * m) / M : 0;
        if (dx >= dy) p.insert({x1 + k, y1 + sy * minor});
        else p.insert({x1 + minor, y1 + sy * k});
    }
    return p;
}

TEST_F(Raster, LineExamplesStepLikeTheFormula) {
    line(0, 0, 4, 2, 5);
    EXPECT_TRUE(samepixels(drawn(), {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    wipe();
    line(0, 0, 2, 4, 5);
    EXPECT_TRUE(samepixels(drawn(), {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}));
    wipe();
    line(7, 9, 7, 9, 5);
    EXPECT_TRUE(samepixels(drawn(), {{7, 9}}));
    wipe();
    line(10, 50, 14, 46, 5);  // 45 degrees: one step on both axes per pixel
    EXPECT_TRUE(samepixels(drawn(), {{10, 50}, {11, 49}, {12, 48}, {13, 47}, {14, 46}}));
}

TEST_F(Raster, LineDrawsTheSamePixelsBothWaysAndClipsOnlyThroughPset) {
    const int16_t cases[][4] = {
        {0, 0, 4, 2},       {3, 1, 100, 37},    {100, 37, 3, 90},   {320, 0, 319, 479},
        {5, 5, 5, 60},      {5, 60, 5, 5},      {0, 300, 639, 301}, {600, 10, 20, 11},
        {-50, -20, 70, 40}, {600, 400, 700, 520}, {-30, 470, 90, 500}, {320, 240, 1000, -300},
        {-10, 100, -1, 200}, {12, 7, 31, 60},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " - " << c[2] << "," << c[3]);
        Pixels want = onpage(idealline(c[0], c[1], c[2], c[3]));
        wipe();
        line(c[0], c[1], c[2], c[3], 2);
        EXPECT_TRUE(samepixels(drawn(), want));
        wipe();
        line(c[2], c[3], c[0], c[1], 2);
        EXPECT_TRUE(samepixels(drawn(), want));
    }
}

// ---- hline and spanfill ----

TEST_F(Raster, HlineOrdersItsEndsAndClipsToThePage) {
    hline(700, -10, 5, 3);
    EXPECT_TRUE(samepixels(drawn(), runs({{5, 0, 639}})));
    wipe();
    hline(12, 3, 7, 3);  // unaligned start, a length of 10: two stores and two bytes
    EXPECT_TRUE(samepixels(drawn(), runs({{7, 3, 12}})));
    wipe();
    const int16_t nothing[][3] = {{0, 639, -1}, {0, 639, 480}, {-20, -1, 9}, {640, 700, 9}, {0, 639, -32768}};
    for (auto& c : nothing) hline(c[0], c[1], c[2], 3);
    EXPECT_TRUE(drawn().empty());
    hline(-5, 0, 479, 3);
    hline(639, 900, 478, 3);
    EXPECT_TRUE(samepixels(drawn(), {{0, 479}, {639, 478}}));
}

TEST_F(Raster, Row102CrossesIntoBankOneAtX256) {
    pixaddr(0, 0);
    uint32_t switches = machine.stats.setwindow;
    hline(0, 639, 102, 7);
    EXPECT_TRUE(samepixels(drawn(), runs({{102, 0, 639}})));
    EXPECT_TRUE(allcolour(drawn(), 7));
    EXPECT_EQ(vpc::vrambyte(65279), 0);
    EXPECT_EQ(vpc::vrambyte(65280), 7);
    EXPECT_EQ(vpc::vrambyte(65535), 7);
    EXPECT_EQ(vpc::vrambyte(65536), 7);
    EXPECT_EQ(vpc::vrambyte(65919), 7);
    EXPECT_EQ(vpc::vrambyte(65920), 0);
    EXPECT_EQ(machine.stats.setwindow, switches + 1);  // one bank switch for the run
    EXPECT_EQ(video.curbank, 1);
}

TEST_F(Raster, SpanBankSwitchesAtTheWindowEnd) {
    // A run that ends exactly at the end of the window still maps the next bank.
    pixaddr(0, 0);
    uint32_t switches = machine.stats.setwindow;
    hline(0, 255, 102, 7);
    EXPECT_EQ(machine.stats.setwindow, switches + 1);
    EXPECT_EQ(video.curbank, 1);
    EXPECT_EQ(cursor, farp(0xA000, 0));
    // A run that starts at offset 0 of a window is filled in one part.
    hline(256, 639, 102, 7);
    EXPECT_EQ(machine.stats.setwindow, switches + 1);
    EXPECT_EQ(cursor, farp(0xA000, 384));
    EXPECT_TRUE(samepixels(drawn(), runs({{102, 0, 639}})));
    // On page 1 the boundary of bank 5 falls between rows 31 and 32, and that of bank 6 inside row 134.
    setdrawpage(1);
    hline(0, 639, 31, 4);
    EXPECT_EQ(video.curbank, 5);
    hline(0, 639, 134, 4);
    EXPECT_EQ(video.curbank, 6);
    EXPECT_TRUE(samepixels(drawn(1), runs({{31, 0, 639}, {134, 0, 639}})));
    EXPECT_EQ(vpc::vrambyte(307200 + 134 * 640 + 255), 4);
    EXPECT_EQ(vpc::vrambyte(307200 + 134 * 640 + 256), 4);
}

TEST_F(Raster, SpansCrossEveryBankOfAFineGranularity) {
    vpc::Profile p;
    p.granularity = 4;
    boot(p);
    vesa();
    for (int16_t y = 0; y < 480; y++) hline(0, 639, y, int16_t(1 + y % 7));
    setdrawpage(1);
    for (int16_t y = 0; y < 480; y++) hline(0, 639, y, int16_t(1 + y % 5));
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x += 37) {
            ASSERT_EQ(vpc::pagepixel(0, x, y), 1 + y % 7) << x << "," << y;
            ASSERT_EQ(vpc::pagepixel(1, x, y), 1 + y % 5) << x << "," << y;
        }
    for (int y : {102, 204, 409}) EXPECT_EQ(vpc::pagepixel(0, 639, y), 1 + y % 7);
}

// ---- edgescan ----

TEST_F(Raster, EdgescanLeavesOneXPerScanline) {
    struct Case {
        int16_t xa, ya, xb, yb;
        std::vector<int16_t> rows;
    };
    const Case cases[] = {
        {0, 0, 6, 2, {1, 4, 6}},        // shallow: the end of each run in the direction of travel
        {6, 0, 0, 2, {5, 2, 0}},
        {0, 0, 2, 4, {0, 1, 1, 2, 2}},  // steep
        {10, 3, 0, 7, {9, 7, 4, 2, 0}}, // shallow and leftwards; the last row ends with xb
        {4, 0, 4, 3, {4, 4, 4, 4}},     // vertical
    };
    for (int column = 0; column < 2; column++)
        for (const Case& c : cases) {
            SpanRow table[8];
            for (SpanRow& r : table) r.x[0] = r.x[1] = -999;
            edgescan(c.xa, c.ya, c.xb, c.yb, table, int16_t(column), 1);
            SCOPED_TRACE(testing::Message() << c.xa << "," << c.ya << " - " << c.xb << "," << c.yb << " column " << column);
            EXPECT_EQ(table[0].x[column], -999);
            for (size_t i = 0; i < c.rows.size(); i++) EXPECT_EQ(table[1 + i].x[column], c.rows[i]) << "row " << i;
            EXPECT_EQ(table[1 + c.rows.size()].x[column], -999);
            for (SpanRow& r : table) EXPECT_EQ(r.x[1 - column], -999);
        }
}

TEST_F(Raster, EdgescanLeavesTheTableUntouchedForAHorizontalEdge) {
    SpanRow table[2] = {{{11, 12}}, {{13, 14}}};
    edgescan(0, 5, 90, 5, table, 0, 0);
    edgescan(90, 5, -90, 5, table, 1, 1);
    EXPECT_EQ(table[0].x[0], 11);
    EXPECT_EQ(table[0].x[1], 12);
    EXPECT_EQ(table[1].x[0], 13);
    EXPECT_EQ(table[1].x[1], 14);
}

// ---- boxfill and rectfill ----

TEST_F(Raster, RectfillFillsThe305SquareFromEitherCorner) {
    Pixels want;
    for (int y = 88; y <= 392; y++)
        for (int x = 168; x <= 472; x++) want.insert({x, y});
    rectfill(168, 88, 472, 392, 1);
    EXPECT_TRUE(samepixels(drawn(), want));
    EXPECT_TRUE(allcolour(want, 1));
    wipe();
    rectfill(472, 392, 168, 88, 1);
    EXPECT_TRUE(samepixels(drawn(), want));
    wipe();
    rectfill(472, 88, 168, 392, 1);
    EXPECT_TRUE(samepixels(drawn(), want));
    wipe();
    rectfill(30, 40, 30, 44, 1);  // one pixel wide
    EXPECT_TRUE(samepixels(drawn(), runs({{40, 30, 30}, {41, 30, 30}, {42, 30, 30}, {43, 30, 30}, {44, 30, 30}})));
    wipe();
    rectfill(30, 40, 35, 40, 1);  // one pixel high
    EXPECT_TRUE(samepixels(drawn(), runs({{40, 30, 35}})));
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, BoxfillSortsTheCallersQuadAndFillsTheDiamond) {
    Quad q = {{20, 10, 0, 10}, {10, 20, 10, 0}};
    boxfill(q, 5);
    const Quad sorted = {{10, 0, 20, 10}, {0, 10, 10, 20}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(q.x[i], sorted.x[i]) << i;
        EXPECT_EQ(q.y[i], sorted.y[i]) << i;
    }
    Pixels want;
    for (int y = 0; y <= 20; y++)
        for (int x = 0; x <= 20; x++)
            if (std::abs(x - 10) + std::abs(y - 10) <= 10) want.insert({x, y});
    EXPECT_TRUE(samepixels(drawn(), want));
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, BoxfillTieBreakIsOnePass) {
    // Four corners on one scanline: x 5, 1, 9, 3 come back as 1, 5, 3, 9, and
    // the run goes from the smallest to the largest x.
    Quad q = {{5, 1, 9, 3}, {50, 50, 50, 50}};
    boxfill(q, 2);
    const int16_t xs[] = {1, 5, 3, 9};
    for (int i = 0; i < 4; i++) EXPECT_EQ(q.x[i], xs[i]) << i;
    EXPECT_TRUE(samepixels(drawn(), runs({{50, 1, 9}})));
    wipe();
    Quad dot = {{320, 320, 320, 320}, {240, 240, 240, 240}};
    boxfill(dot, 2);
    EXPECT_TRUE(samepixels(drawn(), {{320, 240}}));
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, BoxfillOffThePageDrawsTheVisiblePartOfTheSameShape) {
    // A turned square drawn whole on page 1 and, moved by (mx, my), on page 0.
    struct Case {
        int16_t cx, cy, mx, my;
    };
    const Case cases[] = {{20, 30, -60, -80}, {600, 440, 100, 90}, {320, 240, -400, 0}, {320, 240, 0, 300},
                          {300, 200, 50, -250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "moved by " << c.mx << "," << c.my);
        wipe();
        Quad whole = {{int16_t(c.cx + 90), int16_t(c.cx - 30), int16_t(c.cx - 90), int16_t(c.cx + 30)},
                      {int16_t(c.cy + 30), int16_t(c.cy + 90), int16_t(c.cy - 30), int16_t(c.cy - 90)}};
        Quad moved = whole;
        for (int i = 0; i < 4; i++) {
            moved.x[i] = int16_t(moved.x[i] + c.mx);
            moved.y[i] = int16_t(moved.y[i] + c.my);
        }
        setdrawpage(1);
        boxfill(whole, 8);
        setdrawpage(0);
        boxfill(moved, 8);
        Pixels want = onpage(shifted(drawn(1), c.mx, c.my));
        EXPECT_TRUE(samepixels(drawn(0), want));
    }
}

// ---- gcls ----

TEST_F(Raster, GclsClearsBothPagesAndLeavesPageZeroShownAndDrawnOn) {
    setdrawpage(1);
    showpage(1);
    ASSERT_EQ(vpc::shownpage(), 1);
    gcls(6);
    for (int page = 0; page < 2; page++)
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) ASSERT_EQ(vpc::pagepixel(page, x, y), 6) << page << ": " << x << "," << y;
    EXPECT_EQ(vpc::vrambyte(614400), 0);  // nothing beyond page 1
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_EQ(video.drawbase, 0u);
    pset(1, 1, 2);
    EXPECT_EQ(vpc::pagepixel(0, 1, 1), 2);
    EXPECT_EQ(vpc::pagepixel(1, 1, 1), 6);
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

// ---- running out of memory ----

TEST_F(Raster, BoxfillWithoutMemoryReportsDrawsNothingAndTheRunGoesOn) {
    Quad q = {{100, 10, 10, 100}, {100, 100, 10, 10}};
    vpc::failalloc(1);
    testing::internal::CaptureStderr();
    boxfill(q, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(vpc::liveallocs(), 0u);
    EXPECT_EQ(q.y[0], 10);  // left sorted
    EXPECT_EQ(q.x[0], 10);
    EXPECT_EQ(q.y[3], 100);
    testing::internal::CaptureStderr();
    rectfill(10, 10, 100, 100, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(drawn().size(), 91u * 91u);
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, GclsWithoutMemoryForPageOneStillClearsPageZeroAndShowsIt) {
    showpage(1);
    vpc::failalloc(1);
    testing::internal::CaptureStderr();
    gcls(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    EXPECT_TRUE(drawn(1).empty());
    EXPECT_EQ(drawn(0).size(), 640u * 480u);
    EXPECT_EQ(vpc::shownpage(), 0);
    EXPECT_EQ(video.drawbase, 0u);
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

class RasterRun : public Bench {};

TEST_F(RasterRun, AFillWithoutMemoryLeavesTheShowRunning) {
    // The first table of the run is that of page 1 in the clear after the mode set.
    vpc::failalloc(1);
    testing::internal::CaptureStderr();
    int status = runmain({"/K2"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    EXPECT_EQ(status, 2);  // on to the banner's end
    EXPECT_GT(machine.retraces, 132u);  // the emblem alone takes 132 frames
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, AShapeOf65536RowsIsRefusedRatherThanWrittenPastAnEmptyTable) {
    // Its height wraps to -1 in 16 bits: a table of no rows, which the edges
    // wrote past. It is refused as every shape too tall for a table is.
    Quad q = {{10, 20, 10, 20}, {-32768, -32768, 32767, 32767}};
    testing::internal::CaptureStderr();
    boxfill(q, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    Quad turned = {{15, 25, 15, 5}, {-32768, 0, 32767, 0}};
    testing::internal::CaptureStderr();
    boxfill(turned, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    testing::internal::CaptureStderr();
    rectfill(10, 32767, 20, -32768, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

TEST_F(Raster, ShapesTallerThanATableCanHoldAreRefusedLikeAFailedAllocation) {
    // 8192 rows would need 32768 bytes, which a signed 16-bit count cannot hold.
    Quad q = {{10, 20, 10, 20}, {-4000, -4000, 4191, 4191}};
    testing::internal::CaptureStderr();
    boxfill(q, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't alloc on function \"boxfill\".\n");
    EXPECT_TRUE(drawn().empty());
    Quad tallest = {{10, 20, 10, 20}, {-4000, -4000, 4190, 4190}};
    boxfill(tallest, 3);
    EXPECT_EQ(drawn().size(), 11u * 480u);
    EXPECT_EQ(vpc::liveallocs(), 0u);
}

}  // namespace
