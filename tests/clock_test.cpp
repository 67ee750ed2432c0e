// The retrace clock at every refresh rate the program takes (whole and
// decimal, 1 to 1000 Hz), the headless run's one-second end at each of them,
// and the GIF's timing over holds longer than a GIF delay can say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/status.h"
#include "common/virtualhost.h"
#include "display/display.h"
#include "host/gif.h"
#include "host/output.h"
#include "host/options.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

TEST(RefreshRate, DecimalRatesAndLeadingZerosAreRead) {
    const struct {
        const char* text;
        uint32_t millihertz;
    } good[] = {
        {"60", 60000},     {"0060", 60000},        {"0000000060", 60000}, {"59.94", 59940},  {"70.086", 70086},
        {"1", 1000},       {"1000", 1000000},      {"1000.000", 1000000}, {"59.940000", 59940}, {"1.5", 1500},
        {"060.50", 60500},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        vpc::Refresh rate{0};
        std::string error;
        ASSERT_TRUE(common::parserefresh(c.text, rate, error)) << error;
        EXPECT_EQ(rate.millihertz, c.millihertz);
    }
    for (const char* bad : {"0", "0.999", "1000.001", "59.9401", "60.", ".5", "-60", "6e1", "", "fast", "60 ", "1..5",
                            "0.999000001", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        vpc::Refresh rate{0};
        std::string error;
        EXPECT_FALSE(common::parserefresh(bad, rate, error));
        EXPECT_EQ(error, "--refresh: '" + std::string(bad) +
                             "' is not a rate from 1 to 1000 Hz with at most three decimals (such as 60 or 59.94)");
    }
}

// floor(n * 10^12 / millihertz), worked out in 128 bits.
uint64_t exactstart(uint64_t n, uint32_t millihertz) {
    return uint64_t((unsigned __int128)n * 1000000000000ull / millihertz);
}

class RetraceClock : public Bench {};

TEST_F(RetraceClock, RetraceStartsAreExactToTheNanosecondAtEveryRate) {
    for (uint32_t mhz : {1000u, 59940u, 60000u, 70000u, 70086u, 999999u, 1000000u}) {
        SCOPED_TRACE(mhz);
        boot({}, "", vpc::Refresh{mhz});
        for (uint64_t n : {1ull, 2ull, 3ull, 59ull, 60ull, 1000ull, 59940ull, 100000ull, 123456789ull, 4294967295ull}) {
            uint64_t t = exactstart(n, mhz);
            ASSERT_EQ(vpc::retracestart(uint32_t(n)), t) << "retrace " << n;
            ASSERT_EQ(vpc::retracesbegun(t), n) << "retrace " << n << " begins at " << t;
            ASSERT_EQ(vpc::retracesbegun(t - 1), n - 1) << "retrace " << n;
        }
        EXPECT_EQ(vpc::frameperiod(), 1000000000000ull / mhz);
    }
    // At whole rates the clock is the one the timing tests and DOSBox comparisons were made with.
    boot({}, "", vpc::hertz(70));
    for (uint32_t n = 1; n < 1000; n++) ASSERT_EQ(vpc::retracestart(n), uint64_t(n) * 1000000000ull / 70);
}

// advance's retraces + 1 wrapped to 0 at UINT32_MAX and looped for good
// (a key script's 4294967295 ran for 28 minutes): the counter stops at its
// end, and a hold there ends the headless run.
TEST_F(RetraceClock, TheCounterStopsAtItsEndAndAHoldThereEnds) {
    struct Count : host::Output {
        std::vector<uint32_t> seen;
        void picture(uint32_t n, const vpc::Picture&) override { seen.push_back(n); }
    } count;
    boot();
    vesa();
    host_->addoutput(&count);
    vpc::machine.retraces = UINT32_MAX - 2;
    uint64_t far = exactstart(uint64_t(UINT32_MAX) + 1000, 60000);
    vpc::advance(far);
    EXPECT_EQ(vpc::retraces(), UINT32_MAX);
    EXPECT_EQ(count.seen, (std::vector<uint32_t>{UINT32_MAX - 1, UINT32_MAX}));
    EXPECT_EQ(vpc::retracesbegun(far), UINT32_MAX);
    EXPECT_EQ(vpc::retracestart(uint64_t(UINT32_MAX) + 1), exactstart(uint64_t(UINT32_MAX) + 1, 60000));
    try {
        host_->hold();
    } catch (const RunEnded& e) {
        EXPECT_EQ(e.status, common::kStatusStopped);
    }
}

TEST_F(RetraceClock, AWaitOfSeventyRetracesAt70086MillihertzTakesItsTrueTime) {
    boot({}, "", vpc::Refresh{70086});
    bootshow::vsync();
    uint64_t start = vpc::machine.host->now();
    bootshow::waitvsync(70);
    // 70 periods of 1 / 70.086 s: 998772935 ns, where 70 Hz would give a second.
    EXPECT_EQ(vpc::machine.host->now() - start, exactstart(vpc::machine.retraces, 70086) -
                                                     exactstart(vpc::machine.retraces - 70, 70086));
    EXPECT_NEAR(double(vpc::machine.host->now() - start), 998772935.0, 1.0);
}

// The one-second end of a run that waits for a key, whatever the rate: at
// 1 Hz a frame is longer than the half second that tells a wait from work.
// The start screen's wait begins in the frame before its text shows; the run
// ends at the first retrace one second or more after that.
class HeadlessEnd : public Bench {};

TEST_F(HeadlessEnd, OneSecondAfterTheScriptRanDryAtEveryRate) {
    for (uint32_t mhz : {1000u, 2000u, 7000u, 59940u, 60000u, 70086u, 999999u, 1000000u}) {
        SCOPED_TRACE(mhz);
        boot({}, "", vpc::Refresh{mhz});
        // The last retrace whose picture changed; a run that never ends is stopped after 10 s.
        struct Watch : host::Output {
            uint32_t limit, lastchange = 0;
            explicit Watch(uint32_t l) : limit(l) {}
            void picture(uint32_t n, const vpc::Picture& pic) override {
                if (pic.changed) lastchange = n;
                if (n > limit) throw RunEnded{-1};
            }
        } watch(mhz / 100);
        host_->addoutput(&watch);
        ASSERT_EQ(runmain({"/w"}), common::kStatusStopped);
        uint64_t end = host_->now();
        EXPECT_EQ(end, vpc::retracestart(vpc::machine.retraces)) << "the run ends as a retrace begins";
        uint64_t period = vpc::frameperiod(), second = 1000000000;
        EXPECT_GE(end, vpc::retracestart(watch.lastchange - 1) + second);
        EXPECT_LT(end, vpc::retracestart(watch.lastchange) + second + period);
    }
}

TEST(HeadlessProgram, EndsAtTheLowestAndHighestRate) {
    for (const char* rate : {"1", "1000"}) {
        SCOPED_TRACE(rate);
        std::string dir = scratchdir("headlessend");
        Program run({}, "--headless --refresh=" + std::string(rate) + " --record=" + dir + "/wait.gif /w",
                    dir + "/stderr");
        EXPECT_EQ(run.wait(60), common::kStatusStopped) << "the run did not end by itself";
        EXPECT_TRUE(decodegif(dir + "/wait.gif").ok);
        fs::remove_all(dir);
    }
}

// Two pictures, each held longer than the longest GIF delay (655.35 s), at
// 59.94 Hz: the delays follow the true rate, and the holds go on in frames
// that change nothing.
TEST(GifHold, LongHoldsAtADecimalRateKeepTheirTrueLength) {
    std::string dir = scratchdir("gifhold");
    host::GifRecorder gif(dir + "/hold.gif", vpc::Refresh{59940});
    std::vector<uint8_t> a(vpc::kPageBytes, 1), b(vpc::kPageBytes, 1);
    std::fill(b.begin() + 1000, b.begin() + 2000, 2);
    uint8_t dac[768] = {};
    dac[3] = 63, dac[6 + 1] = 63;
    for (uint32_t n = 1; n < 60000; n++) gif.picture(n, vpc::Picture{a.data(), dac, n == 1});
    for (uint32_t n = 60000; n <= 150000; n++) gif.picture(n, vpc::Picture{b.data(), dac, n == 60000});
    std::string error;
    ASSERT_TRUE(gif.finish(150000, error)) << error;
    DecodedGif decoded = decodegif(dir + "/hold.gif");
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // b begins 59999 periods of 1 / 59.94 s after a: at 100098.4 cs, on the grid at 100099;
    // the run lasts 150000 periods: 250250.25 cs.
    EXPECT_EQ(decoded.total(), 250250u);
    Rgb ra = torgb(a.data(), dac), rb = torgb(b.data(), dac);
    uint32_t bstart = 0;
    for (const GifFrame& f : decoded.frames) {
        EXPECT_GE(f.delay, 2u);
        EXPECT_TRUE(f.canvas == (f.start < 100099 ? ra : rb)) << "frame at " << f.start << " cs";
        if (f.canvas == rb && bstart == 0) bstart = f.start;
    }
    EXPECT_EQ(bstart, 100099u);
    EXPECT_GE(decoded.frames.size(), 4u) << "each hold takes at least two frames";
    fs::remove_all(dir);
}

// The whole program: a final key 100,000 retraces into the run.
TEST(GifHold, AHundredThousandRetraceHoldLastsItsTrueLength) {
    std::string dir = scratchdir("gifholdrun");
    std::string err;
    ASSERT_EQ(runprogram("--headless --keys=100000:x --record=" + dir + "/run.gif", &err), 0) << err;
    DecodedGif gif = decodegif(dir + "/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    // From the first picture (retrace 1) to the text mode coming back after the key
    // of retrace 100000: 100000 periods at 60 Hz, 1666.67 s.
    EXPECT_NEAR(double(gif.total()), 100000 * 100.0 / 60, 2.0);
    EXPECT_TRUE(gif.frames.back().canvas == gif.frames[gif.frames.size() - 2].canvas) << "the hold changes nothing";
    fs::remove_all(dir);
}

}  // namespace
