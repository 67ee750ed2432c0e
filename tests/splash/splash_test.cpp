// The splash's own parts without Plymouth: the band of prompts and
// messages, where a display shows the picture, and the show on its thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "pc/virt/vpc.h"
#include "splash/band.h"
#include "splash/screen.h"
#include "splash/show.h"
#include "tests/splash/reference.h"

using splash::Band;

namespace {

// The band's pixels carry 0xFF in their top byte, so one that still holds this value was never
// written.
constexpr uint32_t kSentinel = 0x12345678;

// Starts from the sentinel rather than black, so that a test can tell a pixel the band painted
// black from one it left alone.
std::vector<uint32_t> drawn(const Band& band) {
    std::vector<uint32_t> rgb(640 * 480, kSentinel);
    splash::drawband(band, rgb.data());
    return rgb;
}

// The glyph cell at (x, y) of rgb holds the 8 x 16 glyph of code, ink on paper.
bool showsglyph(const std::vector<uint32_t>& rgb, int x, int y, uint8_t code, uint32_t ink = 0xFFFFFFFF) {
    uint8_t rows[16];
    vpc::sbcsglyph(code, rows);
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 8; c++) {
            // The highest bit of a row is its leftmost pixel. Paper must be opaque black, so a
            // cell the band did not cover fails here too, even for a blank glyph.
            uint32_t want = rows[r] & (0x80 >> c) ? ink : 0xFF000000;
            if (rgb[size_t(y + r) * 640 + x + c] != want) return false;
        }
    return true;
}

// As showsglyph, for a 16 x 16 glyph of two bytes a row: column 10 of row 3 is bit 0x20 of byte 7.
bool showsdbcs(const std::vector<uint32_t>& rgb, int x, int y, uint16_t code, uint32_t ink = 0xFFFFFFFF) {
    uint8_t rows[32];
    vpc::dbcsglyph(code, rows);
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            uint32_t want = rows[2 * r + c / 8] & (0x80 >> (c % 8)) ? ink : 0xFF000000;
            if (rgb[size_t(y + r) * 640 + x + c] != want) return false;
        }
    return true;
}

// Text line i of a band of height h begins at this row.
int linerow(int h, int i) { return 480 - h + 1 + 4 + 18 * i; }

Band password(const std::string& prompt, int bullets, bool caps = false) {
    Band b;
    b.ask = Band::Ask::password;
    b.prompt = prompt;
    b.bullets = bullets;
    b.capslock = caps;
    return b;
}

}  // namespace

TEST(SplashBand, NothingToSayCoversNothing) {
    Band b;
    EXPECT_EQ(splash::bandheight(b), 0);
    std::vector<uint32_t> rgb = drawn(b);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint32_t c) { return c == kSentinel; }));
}

TEST(SplashBand, ThePromptExactlyAsGivenAndABulletForEachCharacterTyped) {
    const std::string prompt = "Please unlock disk sda5_crypt (/dev/vda5):";
    Band b = password(prompt, 7);
    int h = splash::bandheight(b);
    ASSERT_EQ(h, 5 + 2 * 18);
    std::vector<uint32_t> rgb = drawn(b);
    // The prompt's 42 characters fit in the band's 78 cells of 8 pixels, so they stay on one line
    // and character i is simply in cell i.
    for (size_t i = 0; i < prompt.size(); i++)
        EXPECT_TRUE(showsglyph(rgb, 8 + 8 * int(i), linerow(h, 0), uint8_t(prompt[i]))) << "character " << i;
    // A bullet is a double-byte glyph, two cells wide, hence steps of 16: seven of them put the
    // cursor at x = 120.
    for (int i = 0; i < 7; i++) EXPECT_TRUE(showsdbcs(rgb, 8 + 16 * i, linerow(h, 1), 0x819C)) << "bullet " << i;
    EXPECT_TRUE(showsglyph(rgb, 8 + 16 * 7, linerow(h, 1), '_')) << "the cursor after them";
    EXPECT_TRUE(showsglyph(rgb, 8 + 16 * 8, linerow(h, 1), ' '));
    // Above the band the picture is untouched.
    for (int y = 0; y < 480 - h; y++) ASSERT_EQ(rgb[size_t(y) * 640 + 320], kSentinel) << y;
}

TEST(SplashBand, BulletsNeverLeaveTheBandBeyondItsWidthTheCountInFigures) {
    // Takes no bullets, counts next to one another around a full row, and counts of up to six
    // figures. Caps Lock is on, so that its sign shares the entry line with the longest rows.
    for (int n : {0, 1, 31, 32, 33, 99, 1000, 123456}) {
        Band b = password("Passphrase:", n, true);
        int h = splash::bandheight(b);
        std::vector<uint32_t> rgb = drawn(b);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                uint32_t c = rgb[size_t(y) * 640 + x];
                bool inband = y >= 480 - h;
                // Checks both directions at once: each pixel of the band was written, and none
                // above it was. The band's first row is left out of the margin check below;
                // linerow skips the same row with its + 1.
                ASSERT_EQ(c == kSentinel, !inband) << n << " bullets: pixel " << x << ", " << y;
                // The margins and the rows between the lines stay the band's black.
                if (inband && (x < 8 || x >= 632) && y > 480 - h) {
                    ASSERT_EQ(c, 0xFF000000u) << n << ": " << x << ", " << y;
                }
            }
        int row = linerow(h, 1);
        // The limit comes from the band's own constant, so the test follows it if it changes; the
        // layout on either side of it is fixed here.
        if (n <= splash::kBulletsShown) {
            for (int i = 0; i < n; i++) ASSERT_TRUE(showsdbcs(rgb, 8 + 16 * i, row, 0x819C)) << n << ": bullet " << i;
            EXPECT_TRUE(showsglyph(rgb, 8 + 16 * n, row, '_')) << n;
        } else {
            // Past the limit one bullet stands for the rest, then a blank cell, then the count
            // from x = 32. For 1000 the figures fill x = 32 to 63 and the cursor is at 64.
            std::string figures = std::to_string(n);
            EXPECT_TRUE(showsdbcs(rgb, 8, row, 0x819C)) << n;
            EXPECT_TRUE(showsglyph(rgb, 24, row, ' ')) << n;
            for (size_t i = 0; i < figures.size(); i++)
                EXPECT_TRUE(showsglyph(rgb, 32 + 8 * int(i), row, uint8_t(figures[i]))) << n << ": figure " << i;
            EXPECT_TRUE(showsglyph(rgb, 32 + 8 * int(figures.size()), row, '_')) << n;
        }
    }
}

TEST(SplashBand, TheCapsLockSignShowsOnlyWhileItIsOn) {
    for (bool caps : {false, true}) {
        Band b = password("Passphrase:", 3, caps);
        int h = splash::bandheight(b);
        std::vector<uint32_t> rgb = drawn(b);
        const char sign[] = "Caps Lock";
        // The sign's nine letters end at the right margin: they start in cell 69 of 78, at x =
        // 560, and end before 632.
        int x0 = 8 + (78 - 9) * 8;
        for (int i = 0; i < 9; i++) {
            bool drawnsign = true;
            uint8_t rows[16];
            vpc::sbcsglyph(uint8_t(sign[i]), rows);
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 8; c++) {
                    // The sign is drawn inverted, black letters on a coloured ground, so the
                    // ground alone keeps it from matching an empty entry line.
                    uint32_t want = rows[r] & (0x80 >> c) ? 0xFF000000 : 0xFFFFFF55;
                    drawnsign &= rgb[size_t(linerow(h, 1) + r) * 640 + x0 + 8 * i + c] == want;
                }
            // Judged letter by letter: with Caps Lock off, not one letter of the sign may be left.
            EXPECT_EQ(drawnsign, caps) << "letter " << i;
        }
        EXPECT_LE(x0 + 72, 632);
    }
}

TEST(SplashBand, LongTextWrapsAtTheBandsWidthAndAtLineFeeds) {
    Band b;
    b.messages = {std::string(100, 'x'), "one\ntwo"};
    int h = splash::bandheight(b);
    // The 100 letters take 78 cells of one line and 22 of the next, and the line feed splits the
    // second message in two: four lines.
    EXPECT_EQ(h, 5 + 4 * 18);
    std::vector<uint32_t> rgb = drawn(b);
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 77, linerow(h, 0), 'x', 0xFFAAAAAA));
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 21, linerow(h, 1), 'x', 0xFFAAAAAA));
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 22, linerow(h, 1), ' ', 0xFFAAAAAA));
    EXPECT_TRUE(showsglyph(rgb, 8, linerow(h, 2), 'o', 0xFFAAAAAA));
    EXPECT_TRUE(showsglyph(rgb, 8, linerow(h, 3), 't', 0xFFAAAAAA));

    // However many messages there are, the band keeps the prompt and its entry
    // within twelve lines, the newest last.
    Band many = password("Passphrase:", 2);
    for (int i = 0; i < 40; i++) many.messages.push_back("message " + std::to_string(i));
    int mh = splash::bandheight(many);
    EXPECT_EQ(mh, 5 + 12 * 18);
    rgb = drawn(many);
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 9, linerow(mh, 9), '9', 0xFFAAAAAA));
    EXPECT_TRUE(showsglyph(rgb, 8, linerow(mh, 10), 'P'));
}

TEST(SplashBand, TextInTheShowsGlyphsAsciiKanaKanjiAndABoxForTheRest) {
    // The literal below is split before its B, which is a hexadecimal digit and would otherwise
    // become part of the escape \xFF.
    Band b;
    // e with acute (no CP932 code), half-width katakana a, the kanji for day, a stray byte.
    b.messages = {"A\xC3\xA9\xEF\xBD\xB1\xE6\x97\xA5\xFF" "B"};
    int h = splash::bandheight(b);
    std::vector<uint32_t> rgb = drawn(b);
    int row = linerow(h, 0);
    uint32_t grey = 0xFFAAAAAA;
    // Each x follows from the widths before it: A takes one cell, the box two, the katakana one,
    // the kanji two and the second box two, which puts B at 8 + 8 * 8 = 72. A wrong width shows up
    // in the glyphs after it.
    EXPECT_TRUE(showsglyph(rgb, 8, row, 'A', grey));
    EXPECT_TRUE(showsdbcs(rgb, 16, row, 0x0000, grey)) << "a character without a code: the hollow box";
    EXPECT_TRUE(showsglyph(rgb, 32, row, 0xB1, grey)) << "half-width katakana: one cell";
    EXPECT_TRUE(showsdbcs(rgb, 40, row, 0x93FA, grey)) << "a kanji: two cells";
    EXPECT_TRUE(showsdbcs(rgb, 56, row, 0x0000, grey)) << "a byte that starts no character";
    EXPECT_TRUE(showsglyph(rgb, 72, row, 'B', grey));
}

TEST(SplashBand, AQuestionsAnswerShowsItsEndWhenItIsLong) {
    Band b;
    b.ask = Band::Ask::question;
    b.prompt = "Name:";
    b.answer = "short";
    int h = splash::bandheight(b);
    std::vector<uint32_t> rgb = drawn(b);
    for (int i = 0; i < 5; i++) EXPECT_TRUE(showsglyph(rgb, 8 + 8 * i, linerow(h, 1), uint8_t("short"[i])));
    // The height taken with the short answer still serves: a long answer loses its beginning
    // instead of wrapping, so the band keeps its two lines.
    b.answer = std::string(100, 'a') + "XYZ";
    rgb = drawn(b);
    EXPECT_TRUE(showsdbcs(rgb, 8, linerow(h, 1), 0x8163)) << "the ellipsis";
    // 67 cells of room: the ellipsis, 62 characters and the end, then the cursor.
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 64, linerow(h, 1), 'X'));
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 66, linerow(h, 1), 'Z'));
    // The cursor in cell 67 leaves cell 68 free before cell 69, where the Caps Lock sign begins.
    EXPECT_TRUE(showsglyph(rgb, 8 + 8 * 67, linerow(h, 1), '_'));
}

TEST(SplashScreen, TheLargestWholeScaleCentredOnBlack) {
    struct Case {
        unsigned long w, h;
        int scale, left, top;
    } cases[] = {
        {640, 480, 1, 0, 0},       {800, 600, 1, 80, 60},      {1024, 768, 1, 192, 144},
        {1600, 1200, 2, 160, 120}, {1920, 1080, 2, 320, 60},   {3840, 2160, 4, 640, 120},
        {1280, 480, 1, 320, 0},    {320, 240, 1, -160, -120},  // a display smaller than the picture crops it
    };
    // The tighter side sets the scale: 1920 x 1080 has room for three widths but only two heights,
    // so the scale is 2 with margins of (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60. The
    // scale never falls below 1, which makes the margins negative on the smallest display.
    for (const Case& c : cases) {
        splash::Placement p = splash::place(c.w, c.h);
        EXPECT_EQ(p.scale, c.scale) << c.w << " x " << c.h;
        EXPECT_EQ(p.left, c.left) << c.w << " x " << c.h;
        EXPECT_EQ(p.top, c.top) << c.w << " x " << c.h;
    }
}

TEST(SplashScreen, ADisplayShowsEachPixelAsABlockAndOnlyTheChangeIsRedrawn) {
    splash::Canvas canvas;
    splash::Frame frame;
    frame.dac[3 * 7] = 63, frame.dac[3 * 7 + 1] = 32, frame.dac[3 * 7 + 2] = 1;
    frame.pixels[100 * 640 + 200] = 7;
    frame.pixels[101 * 640 + 203] = 7;
    // A new canvas counts as black, so the first picture changes only where it has colour. The
    // area is the box around both pixels, columns 200 to 203 and rows 100 to 101.
    splash::Area a = canvas.compose(frame, Band{});
    EXPECT_EQ(a.x, 200);
    EXPECT_EQ(a.y, 100);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 2);
    EXPECT_TRUE(canvas.compose(frame, Band{}).empty()) << "the same picture again changes nothing";

    splash::Placement p = splash::place(1600, 1200);
    // The same box in display pixels: the margin plus twice the position, 160 + 2 * 200 = 560 and
    // 120 + 2 * 100 = 320, with both sides doubled.
    splash::Area d = splash::ondisplay(p, a);
    EXPECT_EQ(d.x, 560);
    EXPECT_EQ(d.y, 320);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(d.height, 4);
    std::vector<uint32_t> out(1600 * 1200);
    canvas.fill(p, 0, 0, 1600, 1200, out.data());
    // The 6-bit levels 63, 32 and 1 set above, widened to 8 bits as (v << 2) | (v >> 4): 0xFF,
    // 0x82 and 0x04.
    uint32_t colour = 0xFF000000 | 0xFF << 16 | 0x82 << 8 | 0x04;
    for (int y = 0; y < 1200; y++)
        for (int x = 0; x < 1600; x++) {
            int px = x - 160, py = y - 120;
            bool inside = px >= 0 && px < 1280 && py >= 0 && py < 960;
            uint32_t want = 0xFF000000;
            if (inside && ((px / 2 == 200 && py / 2 == 100) || (px / 2 == 203 && py / 2 == 101))) want = colour;
            ASSERT_EQ(out[size_t(y) * 1600 + x], want) << x << ", " << y;
        }
    // A part of the display: the same pixels as the whole.
    std::vector<uint32_t> part(10 * 6);
    // Starts two pixels left of and above the changed area and ends with it, so an origin that is
    // off by one, or not on a block's edge, shows.
    canvas.fill(p, 558, 318, 10, 6, part.data());
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 10; x++) EXPECT_EQ(part[size_t(y) * 10 + x], out[size_t(318 + y) * 1600 + 558 + x]);

    Band b;
    b.messages = {"m"};
    // The frame is the same as before, so only the band can have changed the canvas, and the area
    // begins at its top row.
    splash::Area withband = canvas.compose(frame, b);
    EXPECT_EQ(withband.y, 480 - splash::bandheight(b));
}

// ---- the show on its thread, in real time -----------------------------------------

namespace {

// What the show's callback and the waiting test share; m guards wakes.
struct Watched {
    std::mutex m;
    std::condition_variable cv;
    int wakes = 0;
};

// Takes pictures from the show until one is one of want, for up to seconds.
bool waitforpicture(splash::Show& show, Watched& w, const std::vector<const splashtest::Rgb*>& want, double seconds) {
    splash::Frame f;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::unique_lock<std::mutex> lock(w.m);
            // The count catches a wake that came before the wait began. The timeout brings the
            // loop back to its deadline even when the show sends nothing.
            w.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return w.wakes > 0; });
            // Cleared before the picture is taken: a wake that comes during take() then ends the
            // next wait at once instead of being lost.
            w.wakes = 0;
        }
        if (!show.take(f)) continue;
        splash::Canvas c;
        c.compose(f, Band{});
        splashtest::Rgb got(c.rgb().size());
        // The canvas has 0xFF in the top byte and the reference has 0 there, so it is masked off
        // before the two are compared.
        for (size_t i = 0; i < got.size(); i++) got[i] = c.rgb()[i] & 0xFFFFFF;
        for (const splashtest::Rgb* p : want)
            if (got == *p) return true;
    }
    return false;
}

}  // namespace

TEST(SplashShow, StopsAnywhereWithNothingLeftAndStartsAfreshWithKeysForTheProgram) {
    std::vector<splashtest::Numbered> ref = splashtest::reference({"/W"}, "30: ");
    ASSERT_GT(ref.size(), 10u);
    const splashtest::Rgb& start = splashtest::shownat(ref, 30);
    std::vector<const splashtest::Rgb*> emblem;  // the pictures after the start screen
    // These pointers, and start above, point into ref, which must not change while they are in
    // use.
    for (const splashtest::Numbered& n : ref)
        if (n.retrace > 31) emblem.push_back(&n.rgb);

    Watched w;
    // The callback uses w, which is declared first and so is destroyed after the show.
    splash::Show show([&] {
        std::lock_guard<std::mutex> lock(w.m);
        w.wakes++;
        w.cv.notify_all();
    });
    // A fixed seed gives the same series of delays in every run of the test.
    std::mt19937 random(24);
    for (int run = 0; run < 12; run++) {
        show.start({"/W"});
        // Runs 0, 4 and 8 follow the show past the space key; the others stop it up to 299 ms
        // after its start, wherever it has got to.
        if (run % 4 == 0) {
            EXPECT_TRUE(waitforpicture(show, w, {&start}, 10)) << "run " << run << ": the start screen";
            show.type(" ");
            EXPECT_TRUE(waitforpicture(show, w, emblem, 10)) << "run " << run << ": the emblem after the space key";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        show.stop();
        EXPECT_FALSE(show.running());
        // Checked after each stop, so that a block left allocated is reported with the run that
        // left it.
        EXPECT_EQ(vpc::liveallocs(), 0u) << "run " << run;
    }
}
