// The picture on a screen: its size and place for each mode, and the sharp scaler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/scaling.h"

namespace {

using common::ScaleMode;

TEST(Placement, SizeAndCentringOnTheScreensPeopleHave) {
    struct Case {
        int width, height;
        ScaleMode mode;
        common::Placement want;
    } cases[] = {
        // The default: a whole scale unless it leaves over a quarter of the height unused.
        {1366, 768, ScaleMode::automatic, {171, 0, 1024, 768, 0}},
        {1280, 800, ScaleMode::automatic, {107, 0, 1066, 800, 0}},
        {1920, 1080, ScaleMode::automatic, {320, 60, 1280, 960, 2}},
        {390, 844, ScaleMode::automatic, {0, 276, 390, 292, 0}},  // a phone: the whole width
        {1600, 1200, ScaleMode::automatic, {160, 120, 1280, 960, 2}},
        {640, 480, ScaleMode::automatic, {0, 0, 640, 480, 1}},
        {2560, 1440, ScaleMode::automatic, {320, 0, 1920, 1440, 3}},
        // integer: exact pixels whatever is left, the middle of the picture on a small screen.
        {1366, 768, ScaleMode::integer, {363, 144, 640, 480, 1}},
        {1280, 800, ScaleMode::integer, {320, 160, 640, 480, 1}},
        {1920, 1080, ScaleMode::integer, {320, 60, 1280, 960, 2}},
        {390, 844, ScaleMode::integer, {-125, 182, 640, 480, 1}},
        // fit: the largest 4:3 size, a whole scale when it happens to be one.
        {1366, 768, ScaleMode::fit, {171, 0, 1024, 768, 0}},
        {1920, 1080, ScaleMode::fit, {240, 0, 1440, 1080, 0}},
        {390, 844, ScaleMode::fit, {0, 276, 390, 292, 0}},
        {1280, 960, ScaleMode::fit, {0, 0, 1280, 960, 2}},
        {1000, 2000, ScaleMode::fit, {0, 625, 1000, 750, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " mode " + std::to_string(int(c.mode)));
        common::Placement p = common::placepicture(c.width, c.height, c.mode);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.scale, c.want.scale);
    }
    // --scale=N caps the whole scale.
    EXPECT_EQ(common::placepicture(3840, 2160, ScaleMode::integer, 2).scale, 2u);
    EXPECT_EQ(common::placepicture(3840, 2160, ScaleMode::integer, 2).x, 1280);
}

// A picture whose every pixel has a colour of its own column (or row).
struct Drawn {
    std::vector<uint32_t> out;
    int width, height;
};
Drawn draw(int width, int height, const std::vector<uint8_t>& pixels, const uint32_t* lut) {
    auto s = std::make_unique<common::SharpScaler>();
    EXPECT_TRUE(common::sharpsetup(*s, width, height));
    Drawn d{std::vector<uint32_t>(size_t(width) * height, 0xDEADBEEF), width, height};
    common::SharpRect r = common::sharpdraw(*s, pixels.data(), lut, 0, 0, 639, 479, d.out.data(), width);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, width - 1);
    EXPECT_EQ(r.bottom, height - 1);
    return d;
}

TEST(SharpScaler, AWholeMultipleIsExactPixelRepetition) {
    std::vector<uint8_t> pixels(640 * 480);
    uint32_t lut[256];
    for (int i = 0; i < 256; i++) lut[i] = uint32_t(i) * 0x010203u;
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + i / 640 * 13);
    for (int k : {1, 2, 3}) {
        Drawn d = draw(640 * k, 480 * k, pixels, lut);
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++)
                ASSERT_EQ(d.out[size_t(y) * d.width + x], lut[pixels[size_t(y / k) * 640 + x / k]]) << k << ": " << x << ", " << y;
    }
}

// Black and white columns, one pixel each: at a fitted width every column is
// there, as wide as every other within one pixel, and only the pixels where
// two meet are blends of the two, so that the edges stay crisp.
TEST(SharpScaler, FittedColumnsStayEvenAndCrisp) {
    std::vector<uint8_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i % 640 % 2);
    const uint32_t lut[256] = {0x000000, 0xFFFFFF};
    for (int width : {1024, 1066, 1440, 900, 390}) {
        SCOPED_TRACE(width);
        int height = width * 3 / 4;
        Drawn d = draw(width, height, pixels, lut);
        // Along a row: runs of pure black or white, and single blended pixels between them.
        std::vector<int> pure;  // the pure pixels of each column of the picture
        int run = 0, blends = 0;
        const uint32_t* row = d.out.data() + size_t(height / 2) * width;
        for (int x = 0; x < width; x++) {
            uint32_t v = row[x];
            uint8_t r = v >> 16, g = v >> 8 & 255, b = v & 255;
            ASSERT_TRUE(r == g && g == b) << "grey: every byte blended alike";
            if (v == 0 || v == 0xFFFFFF) {
                run++;
                if (x + 1 == width || row[x + 1] != v) pure.push_back(run), run = 0;
            } else {
                blends++;
                // Below the picture's size every pixel is a blend of two: one-pixel lines cannot stay.
                if (width >= 640) {
                    ASSERT_TRUE(x > 0 && x + 1 < width && row[x - 1] != row[x + 1]) << "a blend stands between two colours, at " << x;
                }
            }
        }
        if (width < 640) continue;  // smaller than the picture: one bilinear step, uneven
        EXPECT_LE(blends, 640) << "one blend at most where two columns meet";
        // Every column of the picture gets as much of the result as every
        // other (nearest-neighbour alone gives some one pixel more than others):
        // its weight over the result's columns, in 256ths of a pixel.
        auto s = std::make_unique<common::SharpScaler>();
        ASSERT_TRUE(common::sharpsetup(*s, width, height));
        std::vector<int> cover(640, 0);
        for (int x = 0; x < width; x++) {
            cover[s->cols[x].from] += 256 - s->cols[x].weight;
            if (s->cols[x].weight) cover[s->cols[x].from + 1] += s->cols[x].weight;
        }
        auto [lo, hi] = std::minmax_element(cover.begin() + 1, cover.end() - 1);  // the edges take the rest
        EXPECT_LE(*hi - *lo, 256 / 2) << "columns between " << *lo / 256.0 << " and " << *hi / 256.0 << " pixels";
        EXPECT_NEAR((*lo + *hi) / 2 / 256.0, width / 640.0, 0.3);
    }
}

// A change redraws only the pixels it reaches, and those as a whole redraw has them.
TEST(SharpScaler, APartialRedrawMatchesTheWhole) {
    std::vector<uint8_t> before(640 * 480), after;
    uint32_t lut[256];
    for (int i = 0; i < 256; i++) lut[i] = uint32_t(i) * 0x01030507u;
    for (size_t i = 0; i < before.size(); i++) before[i] = uint8_t(i * 31 / 7);
    after = before;
    for (int y = 200; y <= 210; y++)
        for (int x = 300; x <= 333; x++) after[size_t(y) * 640 + x] ^= 0x55;
    for (int width : {1024, 1066, 390}) {
        SCOPED_TRACE(width);
        int height = width * 3 / 4;
        auto s = std::make_unique<common::SharpScaler>();
        ASSERT_TRUE(common::sharpsetup(*s, width, height));
        std::vector<uint32_t> partial(size_t(width) * height), whole(partial.size());
        common::sharpdraw(*s, before.data(), lut, 0, 0, 639, 479, partial.data(), width);
        std::vector<uint32_t> was = partial;
        common::SharpRect r = common::sharpdraw(*s, after.data(), lut, 300, 200, 333, 210, partial.data(), width);
        common::sharpdraw(*s, after.data(), lut, 0, 0, 639, 479, whole.data(), width);
        EXPECT_EQ(partial, whole);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (x < r.left || x > r.right || y < r.top || y > r.bottom) {
                    ASSERT_EQ(was[size_t(y) * width + x], whole[size_t(y) * width + x]) << "outside the rectangle drawn";
                }
        EXPECT_LE(r.right - r.left + 1, (333 - 300 + 1) * width / 640 + 3);
    }
    auto s = std::make_unique<common::SharpScaler>();
    EXPECT_FALSE(common::sharpsetup(*s, 0, 10));
    EXPECT_FALSE(common::sharpsetup(*s, common::kMaxSharpSide + 1, 10));
}

}  // namespace
