// The fast roads of line, rectfill, gcls, boxfill and hline against the
// roads they replaced: thousands of random calls on every window
// granularity, through the window function and through INT 10h, each made
// once by the program's routines and once by the copies below, every byte
// of display memory compared after every call. And the DOS build's own
// routines (its inner loops are assembly) against the C++ road: the same
// kind of random calls drawn by ROADS.COM in DOSBox and on the virtual PC.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "tests/dos/roadcalls.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

// ---- the pixel road: the routines as they were before the fast roads ----
namespace pixelroad {

inline int16_t wrap16(int32_t v) { return (int16_t)(uint16_t)(uint32_t)v; }

void pset(int16_t x, int16_t y, int16_t colour) {
    if ((uint16_t)x >= video.mode.XResolution || (uint16_t)y >= video.mode.YResolution) return;
    pokeb(pixaddr(x, y), (uint8_t)colour);
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int16_t dx = wrap16(x2 - x1), dy = wrap16(y2 - y1), sy = 1;
    if (dy < 0) {
        dy = wrap16(-dy);
        sy = -1;
    }
    int16_t x = x1, y = y1;
    if (dx < dy) {
        int16_t err = (int16_t)(dy >> 1);
        for (uint16_t n = (uint16_t)(dy + 1); n != 0; n--) {
            pset(x, y, colour);
            y = wrap16(y + sy);
            err = wrap16(err + dx);
            if (err >= dy) {
                err = wrap16(err - dy);
                x = wrap16(x + 1);
            }
        }
    } else {
        int16_t err = (int16_t)(dx >> 1);
        for (uint16_t n = (uint16_t)(dx + 1); n != 0; n--) {
            pset(x, y, colour);
            x = wrap16(x + 1);
            err = wrap16(err + dy);
            if (err >= dx) {
                err = wrap16(err - dx);
                y = wrap16(y + sy);
            }
        }
    }
}

void fill(FarPtr& at, uint16_t n, uint32_t pattern) {
    poke4(at, pattern, (uint16_t)(n / 4));
    uint16_t off = (uint16_t)(fpoff(at) + (n & ~3u));
    for (uint16_t left = n % 4; left != 0; left--, off++) pokeb(farp(fpseg(at), off), (uint8_t)pattern);
    at = farp(fpseg(at), off);
}

void spanfill(int16_t x, int16_t y, int16_t count, int16_t colour) {
    uint32_t pattern = (uint8_t)colour * 0x01010101u;
    uint16_t n = (uint16_t)count;
    FarPtr at = pixaddr(x, y);
    uint16_t room = (uint16_t)(0x10000u - fpoff(at));
    if (room != 0 && n >= room) {
        fill(at, room, pattern);
        at = pixaddr(wrap16(x + room), y);
        n = (uint16_t)(n - room);
    }
    fill(at, n, pattern);
}

void hline(int16_t x1, int16_t x2, int16_t y, int16_t colour) {
    if (x2 < x1) std::swap(x1, x2);
    int16_t width = (int16_t)video.mode.XResolution;
    if (x1 >= width || x2 < 0) return;
    if (x1 < 0) x1 = 0;
    if (x2 >= width) x2 = wrap16(width - 1);
    if (y < 0 || (uint16_t)y >= video.mode.YResolution) return;
    spanfill(x1, y, wrap16(x2 - x1 + 1), colour);
}

void edgescan(int16_t xa, int16_t ya, int16_t xb, int16_t yb, SpanRow* table, int16_t column, int16_t row) {
    if (ya == yb) return;
    int16_t dy = wrap16(yb - ya), dx = wrap16(xb - xa), sx = 1;
    if (dx < 0) {
        dx = wrap16(-dx);
        sx = -1;
    }
    int16_t x = xa;
    if (dx < dy) {
        int16_t err = (int16_t)(dy >> 1);
        for (uint16_t n = (uint16_t)(dy + 1); n != 0; n--) {
            table[row].x[column] = x;
            row = wrap16(row + 1);
            err = wrap16(err + dx);
            if (err >= dy) {
                err = wrap16(err - dy);
                x = wrap16(x + sx);
            }
        }
    } else {
        int16_t err = (int16_t)(dx >> 1);
        for (uint16_t n = (uint16_t)(dx + 1); n != 0; n--) {
            table[row].x[column] = x;
            x = wrap16(x + sx);
            err = wrap16(err + dy);
            if (err >= dx) {
                err = wrap16(err - dx);
                row = wrap16(row + 1);
            }
        }
    }
}

void swapcorners(Quad& q, int i, int j) {
    std::swap(q.x[i], q.x[j]);
    std::swap(q.y[i], q.y[j]);
}

// Without its table (a shape taller than 8191 rows) it draws nothing and
// gives false. A height of 65535 rows wraps to a table of none, which the
// edges used to write past: refused here as in the program.
bool boxfill(Quad& q, int16_t colour) {
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 4; j++)
            if (q.y[i] > q.y[j]) swapcorners(q, i, j);
    for (int i = 0; i < 3; i++)
        if (q.y[i] == q.y[i + 1] && q.x[i] > q.x[i + 1]) swapcorners(q, i, i + 1);
    int16_t h = wrap16(q.y[3] - q.y[0]);
    int16_t rows = wrap16(h + 1);
    if (h < 0 || rows < 0 || rows > 8191) return false;
    std::vector<SpanRow> table(static_cast<size_t>(rows));
    if (h == 0) {
        int16_t lo = q.x[0], hi = q.x[0];
        for (int i = 1; i < 4; i++) {
            lo = std::min(lo, q.x[i]);
            hi = std::max(hi, q.x[i]);
        }
        table[0].x[0] = lo;
        table[0].x[1] = hi;
    }
    pixelroad::edgescan(q.x[0], q.y[0], q.x[1], q.y[1], table.data(), 1, 0);
    pixelroad::edgescan(q.x[0], q.y[0], q.x[2], q.y[2], table.data(), 0, 0);
    pixelroad::edgescan(q.x[1], q.y[1], q.x[3], q.y[3], table.data(), 1, wrap16(q.y[1] - q.y[0]));
    pixelroad::edgescan(q.x[2], q.y[2], q.x[3], q.y[3], table.data(), 0, wrap16(q.y[2] - q.y[0]));
    for (int16_t i = 0; i <= h; i++) hline(table[i].x[0], table[i].x[1], wrap16(q.y[0] + i), colour);
    return true;
}

bool rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    Quad q = {{x1, x2, x1, x2}, {y1, y1, y2, y2}};
    return pixelroad::boxfill(q, colour);
}

void gcls(int16_t colour) {
    int16_t right = wrap16(video.mode.XResolution - 1), bottom = wrap16(video.mode.YResolution - 1);
    Quad q = {{0, right, 0, right}, {0, 0, bottom, bottom}};
    setdrawpage(1);
    pixelroad::boxfill(q, colour);
    setdrawpage(0);
    pixelroad::boxfill(q, colour);
    showpage(0);
}

}  // namespace pixelroad

// ---- random calls that reach every clip case ----

class Calls {
public:
    explicit Calls(uint32_t seed) : rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // Mostly near the page, often exactly on its edges or on the rows where
    // a bank boundary falls, sometimes far off or anywhere in 16 bits.
    int16_t coord(int extent, bool vertical, bool nearby = false) {
        static const int bankrows[] = {102, 204, 307, 409, 31, 134, 236, 339, 441};  // page 0, then page 1
        int kind = pick(0, 99);
        if (kind < 50) return (int16_t)pick(-40, extent + 40);
        if (kind < 65) return (int16_t)(pick(0, 1) ? pick(-2, 1) : extent + pick(-2, 1));
        if (kind < 75 && vertical) return (int16_t)(bankrows[pick(0, 8)] + pick(-1, 1));
        if (kind < 85 || nearby) return (int16_t)pick(-3000, extent + 3000);
        if (kind < 92) {
            static const int far[] = {-32768, -32767, 32767, 32766, -16385, 16384, 16385, -20000, 20000};
            return (int16_t)far[pick(0, 8)];
        }
        return (int16_t)pick(-32768, 32767);
    }
    int16_t x(bool nearby = false) { return coord(640, false, nearby); }
    int16_t y(bool nearby = false) { return coord(480, true, nearby); }
    int16_t colour() { return (int16_t)(chance(10) ? pick(-32768, 32767) : pick(0, 255)); }
    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

// One call, drawn the same way by either road.
struct Call {
    enum Kind { kLine, kRect, kBox, kHline, kClear, kArc } kind;  // as ROADS.COM numbers them
    int16_t a[8];
    int16_t colour;

    std::string text() const {
        static const char* names[] = {"line", "rectfill", "boxfill", "hline", "gcls", "arcthick"};
        std::ostringstream s;
        s << names[kind] << "(";
        int n = kind == kBox ? 8 : kind == kHline ? 3 : kind == kClear ? 0 : kind == kArc ? 7 : 4;
        for (int i = 0; i < n; i++) s << a[i] << ", ";
        s << colour << ") on page " << (video.drawbase ? 1 : 0);
        return s.str();
    }
};

Call randomcall(Calls& c) {
    Call call{};
    call.colour = c.colour();
    int kind = c.pick(0, 99);
    if (kind < 2) {
        call.kind = Call::kClear;
    } else if (kind < 50) {
        call.kind = Call::kLine;
        int16_t x1 = c.x(), y1 = c.y(), x2 = c.x(), y2 = c.y();
        switch (c.pick(0, 7)) {
            case 0: y2 = y1; break;  // horizontal
            case 1: x2 = x1; break;  // vertical
            case 2: {                // 45 degrees
                int d = c.pick(-700, 700);
                x2 = (int16_t)(x1 + d);
                y2 = (int16_t)(y1 + (c.chance(50) ? d : -d));
                break;
            }
            case 3: x2 = x1, y2 = y1; break;  // one point
            case 4:                           // short, anywhere on the page
                x1 = (int16_t)c.pick(0, 639), y1 = (int16_t)c.pick(0, 479);
                x2 = (int16_t)(x1 + c.pick(-30, 30)), y2 = (int16_t)(y1 + c.pick(-30, 30));
                break;
            default: break;
        }
        call.a[0] = x1, call.a[1] = y1, call.a[2] = x2, call.a[3] = y2;
    } else if (kind < 80) {
        call.kind = Call::kRect;
        int16_t x1 = c.x(), y1 = c.y(), x2 = c.x(), y2 = c.y();
        if (c.chance(30)) {  // whole scan lines, the block road
            x1 = (int16_t)(c.chance(50) ? 0 : c.pick(-50, 0));
            x2 = (int16_t)(c.chance(50) ? 639 : c.pick(639, 800));
            if (c.chance(50)) std::swap(x1, x2);
        }
        call.a[0] = x1, call.a[1] = y1, call.a[2] = x2, call.a[3] = y2;
    } else if (kind < 90) {
        call.kind = Call::kBox;
        // A turned square about a centre, or four corners anywhere near the
        // page: the edges stay short enough for the walk's 16-bit steps, so
        // that every row of the span table is written.
        if (c.chance(20)) {  // an upright rectangle, its corners in any order
            int16_t xs[2] = {c.x(true), c.x(true)}, ys[2] = {c.y(true), c.y(true)};
            int order[4] = {0, 1, 2, 3};
            std::shuffle(order, order + 4, c.rng());
            for (int i = 0; i < 4; i++) call.a[i] = xs[order[i] & 1], call.a[4 + i] = ys[order[i] >> 1];
        } else if (c.chance(70)) {
            int cx = c.x(true), cy = c.y(true), d = c.pick(-300, 300), e = c.pick(-300, 300);
            int xs[4] = {cx + d, cx - e, cx - d, cx + e}, ys[4] = {cy + e, cy + d, cy - e, cy - d};
            for (int i = 0; i < 4; i++) call.a[i] = (int16_t)xs[i], call.a[4 + i] = (int16_t)ys[i];
        } else {
            for (int i = 0; i < 4; i++) call.a[i] = c.x(true), call.a[4 + i] = c.y(true);
        }
    } else {
        call.kind = Call::kHline;
        call.a[0] = c.x(), call.a[1] = c.x(), call.a[2] = c.y();
    }
    return call;
}

void drawfast(const Call& c) {
    switch (c.kind) {
        case Call::kLine: line(c.a[0], c.a[1], c.a[2], c.a[3], c.colour); break;
        case Call::kRect: rectfill(c.a[0], c.a[1], c.a[2], c.a[3], c.colour); break;
        case Call::kBox: {
            Quad q = {{c.a[0], c.a[1], c.a[2], c.a[3]}, {c.a[4], c.a[5], c.a[6], c.a[7]}};
            boxfill(q, c.colour);
            break;
        }
        case Call::kHline: hline(c.a[0], c.a[1], c.a[2], c.colour); break;
        case Call::kClear: gcls(c.colour); break;
        case Call::kArc:
            arcthick(c.a[0], c.a[1], roadcalls::arcangle(c.a[2], c.a[6]), roadcalls::arcangle(c.a[3], c.a[6]), c.a[4],
                     c.a[5], c.colour);
            break;
    }
}

// A thick arc for the DOS leg, whose walk has a road of its own there: as
// small as the show's S figure or larger, its centre near the page or off
// it, the inner radius up to the outer (or below 0), the angles anywhere in
// -2 pi ... 2 pi, in either order, often on an octant's border.
Call randomarc(Calls& c) {
    Call call{};
    call.kind = Call::kArc;
    call.colour = c.colour();
    int16_t rout = (int16_t)(c.chance(50) ? c.pick(0, 40) : c.chance(80) ? c.pick(0, 300) : c.pick(0, 1000));
    call.a[0] = (int16_t)(c.chance(80) ? c.pick(-50, 690) : c.x(true));
    call.a[1] = (int16_t)(c.chance(80) ? c.pick(-50, 530) : c.y(true));
    call.a[6] = (int16_t)c.chance(40);
    for (int i = 2; i < 4; i++) call.a[i] = (int16_t)(call.a[6] ? c.pick(-128, 128) : c.pick(-6434, 6434));
    // arcthick takes 0 <= rin <= rout: a negative inner radius reaches rows
    // beyond its tables (a write past the span table's end that the
    // sanitizer build stopped at), which the show never asks.
    int rin = c.chance(70) ? rout - c.pick(0, 6) : c.pick(-2, rout);
    call.a[4] = (int16_t)std::clamp(rin, 0, (int)rout);
    call.a[5] = rout;
    return call;
}

// Whether the call had its span table (or needed none).
bool drawbypixel(const Call& c) {
    switch (c.kind) {
        case Call::kLine: pixelroad::line(c.a[0], c.a[1], c.a[2], c.a[3], c.colour); return true;
        case Call::kRect: return pixelroad::rectfill(c.a[0], c.a[1], c.a[2], c.a[3], c.colour);
        case Call::kBox: {
            Quad q = {{c.a[0], c.a[1], c.a[2], c.a[3]}, {c.a[4], c.a[5], c.a[6], c.a[7]}};
            return pixelroad::boxfill(q, c.colour);
        }
        case Call::kHline: pixelroad::hline(c.a[0], c.a[1], c.a[2], c.colour); return true;
        case Call::kClear: pixelroad::gcls(c.colour); return true;
        case Call::kArc: break;  // randomcall makes none: the DOS leg's own
    }
    return true;
}

// What a road leaves besides the bytes: the window and its bank.
struct Window {
    int16_t curbank = -1;
    uint32_t winbase = 0;
    uint32_t switches = 0;
};

struct Road {
    Window window;
    std::vector<uint8_t, vpc::CacheLineAllocator<uint8_t>> vram;

    // The machine and the system as this road left them.
    void enter() {
        machine.vram.swap(vram);
        video.curbank = window.curbank;
        machine.winbase = window.winbase;
    }
    void leave() {
        window.curbank = video.curbank;
        window.winbase = machine.winbase;
        machine.vram.swap(vram);
    }
};

struct Adapter {
    uint16_t granularity;
    bool winfunc;
};

std::string adaptername(const testing::TestParamInfo<Adapter>& info) {
    return "granularity" + std::to_string(info.param.granularity) + (info.param.winfunc ? "_winfunc" : "_int10h");
}

class FastRoads : public Bench, public testing::WithParamInterface<Adapter> {};

TEST_P(FastRoads, DrawEveryByteAsThePixelRoadAndSwitchBanksNoMoreOften) {
    vpc::Profile profile;
    profile.granularity = GetParam().granularity;
    profile.winfunc = GetParam().winfunc;
    boot(profile);
    vesa();
    Road fast, bypixel;
    fast.vram = bypixel.vram = machine.vram;
    Calls random(GetParam().granularity * 2 + GetParam().winfunc);
    const int kCalls = 2000;
    int drawn[5] = {};
    for (int i = 0; i < kCalls; i++) {
        Call call = randomcall(random);
        if (random.chance(50)) setdrawpage((int16_t)random.pick(-1, 1));
        std::string text = call.text();
        std::string said;
        bool hadtable = true;
        // Both roads start from the same window, so that their bank switches compare.
        bypixel.window = fast.window;
        for (Road* road : {&fast, &bypixel}) {
            road->enter();
            uint32_t before = machine.stats.setwindow;
            if (road == &fast) {
                testing::internal::CaptureStderr();
                drawfast(call);
                said = testing::internal::GetCapturedStderr();
            } else {
                hadtable = drawbypixel(call);
            }
            road->window.switches = machine.stats.setwindow - before;
            road->leave();
        }
        drawn[call.kind]++;
        // A shape taller than a span table can hold is refused as before.
        ASSERT_EQ(said, hadtable ? "" : "Can't alloc on function \"boxfill\".\n") << "call " << i << ": " << text;
        ASSERT_EQ(fast.vram.size(), bypixel.vram.size());
        if (std::memcmp(fast.vram.data(), bypixel.vram.data(), fast.vram.size()) != 0) {
            size_t at = 0;
            while (fast.vram[at] == bypixel.vram[at]) at++;
            FAIL() << "call " << i << ": " << text << ": display memory differs first at offset " << at << " ("
                   << int(fast.vram[at]) << " against " << int(bypixel.vram[at]) << " by pixel)";
        }
        // The window is where curbank says, and a bank is switched to only where the pixel road switches.
        if (fast.window.curbank >= 0) {
            ASSERT_EQ(fast.window.winbase, uint32_t(fast.window.curbank) << 16) << "call " << i << ": " << text;
        }
        if (call.kind == Call::kLine)
            ASSERT_EQ(fast.window.switches, bypixel.window.switches) << "call " << i << ": " << text;
        else
            ASSERT_LE(fast.window.switches, bypixel.window.switches) << "call " << i << ": " << text;
    }
    // Every kind of call came often enough to mean something.
    for (int n : drawn) EXPECT_GE(n, 5);
}

// ---- the DOS leg ----

// What ROADS.COM writes after each call: per 64 KB of both pages, the two
// Fletcher sums of its double words (a the sum of the words, b the sum of
// the running a's, both modulo 2^32).
constexpr size_t kSumBanks = 10;
using PageSums = std::array<std::array<uint32_t, 2>, kSumBanks>;

PageSums pagesums() {
    PageSums sums{};
    const size_t pages = 2 * size_t(vpc::kPageBytes);
    for (size_t bank = 0; bank < kSumBanks; bank++) {
        uint32_t a = 0, b = 0;
        for (size_t at = bank << 16; at < std::min(pages, (bank + 1) << 16); at += 4) {
            uint32_t word;
            std::memcpy(&word, &machine.vram[at], 4);
            a += word;
            b += a;
        }
        sums[bank] = {a, b};
    }
    return sums;
}

class DosRoads : public Bench {};

TEST_F(DosRoads, DrawEveryByteAsTheCppRoadInDosBox) {
    const std::string build = std::string(BOOTSHOW_BIN).substr(0, std::string(BOOTSHOW_BIN).rfind('/'));
    const std::string dir = ::testing::TempDir() + "dosroads-" + std::to_string(getpid());
    ASSERT_EQ(shell("rm -rf " + dir + " && mkdir -p " + dir).status, 0);
    // The calls as ROADS.COM reads them: kind, eight arguments, colour and
    // the draw page to set first (-2: none).
    Calls random(2023);
    const int kCalls = 1000;
    std::vector<Call> calls;
    std::vector<int16_t> pages, records;
    for (int i = 0; i < kCalls; i++) {
        calls.push_back(random.chance(15) ? randomarc(random) : randomcall(random));
        pages.push_back(random.chance(50) ? (int16_t)random.pick(-1, 1) : (int16_t)-2);
        records.push_back((int16_t)calls.back().kind);
        records.insert(records.end(), calls.back().a, calls.back().a + 8);
        records.push_back(calls.back().colour);
        records.push_back(pages.back());
    }
    {
        std::FILE* f = std::fopen((dir + "/CALLS.BIN").c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(records.data(), 2, records.size(), f), records.size());
        std::fclose(f);
    }
    Outcome run = shell("bash " BOOTSHOW_SOURCE_DIR "/tests/dos/dosbox-test roads " + build + " " + dir + "/CALLS.BIN " + dir);
    if (run.status == 77) GTEST_SKIP() << run.out;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string sums = readfile(dir + "/SUMS.BIN"), dump = readfile(dir + "/DUMP.BIN");
    ASSERT_EQ(sums.size(), kCalls * sizeof(PageSums));

    // The same calls on the virtual PC, compared after each.
    vesa();
    setdrawpage(0);
    std::string said;
    for (int i = 0; i < kCalls; i++) {
        if (pages[i] != -2) setdrawpage(pages[i]);
        std::string text = calls[i].text();
        testing::internal::CaptureStderr();
        drawfast(calls[i]);
        said += testing::internal::GetCapturedStderr();
        PageSums ours = pagesums(), dos;
        std::memcpy(&dos, sums.data() + i * sizeof(PageSums), sizeof dos);
        for (size_t bank = 0; bank < kSumBanks; bank++)
            ASSERT_EQ(dos[bank], ours[bank]) << "call " << i << ": " << text << ": DOS drew otherwise in bytes "
                                             << (bank << 16) << " to " << ((bank + 1) << 16) - 1;
    }
    // The last picture byte for byte, and the messages of the refused shapes (CR LF on DOS).
    const size_t pages2 = 2 * size_t(vpc::kPageBytes);
    ASSERT_GE(dump.size(), pages2);
    EXPECT_EQ(std::memcmp(dump.data(), machine.vram.data(), pages2), 0);
    std::string dossaid = readfile(dir + "/ERR.TXT");
    dossaid.erase(std::remove(dossaid.begin(), dossaid.end(), '\r'), dossaid.end());
    EXPECT_EQ(dossaid, said);
    shell("rm -rf " + dir);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, FastRoads,
                         testing::Values(Adapter{1, true}, Adapter{2, true}, Adapter{4, true}, Adapter{8, true},
                                         Adapter{16, true}, Adapter{32, true}, Adapter{64, true},
                                         Adapter{1, false}, Adapter{2, false}, Adapter{4, false},
                                         Adapter{8, false}, Adapter{16, false}, Adapter{32, false},
                                         Adapter{64, false}),
                         adaptername);

}  // namespace
