// The rules of the real-time host that every shell shares, on a shell whose
// clock the test moves: its sleeps, the lag, a coarse clock, a slow scanout,
// the key wait, the hold. Exact to the nanosecond, as no wall clock is.
#include <gtest/gtest.h>

#include "common/realtime.h"
#include "control/main.h"
#include "display/display.h"
#include "tests/harness.h"

namespace {

constexpr uint64_t kMs = 1000000;

// A shell whose clock reads `t`, whose sleeps come back `overshoot` ns
// late, and whose scanouts take `scancost` ns.
struct MadeUpShell : common::RealTimeHost {
    uint64_t t = 7 * kMs;
    uint64_t overshoot = 0, scancost = 0;
    bool cansleepforkey = false;
    std::vector<uint64_t> sleeps;  // the clock's reading at each sleep
    std::vector<uint64_t> yields;  // of them, those that were for no time (the CPU given back)
    std::vector<uint32_t> scans;   // the retraces the shell took a picture of
    int keysleeps = 0;
    bool waitedforkey = false;     // waitsforkey() while it slept for a key

    explicit MadeUpShell(common::RealTimeRules rules = {}, std::vector<common::KeyEvent> script = {})
        : common::RealTimeHost(std::move(script), rules) {
        startclock();
    }
    uint64_t clock() override { return t; }
    void sleepuntil(uint64_t deadline) override {
        uint64_t at = clock();
        sleeps.push_back(at);
        if (deadline <= at) yields.push_back(at);
        if (t < deadline) t = deadline;
        t += overshoot;
    }
    bool sleepforkey() override {
        if (!cansleepforkey) return false;
        keysleeps++;
        waitedforkey = waitsforkey();
        t += 5000 * kMs;
        vpc::typekeys("y");
        return true;
    }
    void scanned(uint32_t n, const vpc::Picture& pic) override {
        if (pic.pixels) scans.push_back(n);
        t += scancost;
    }
    [[noreturn]] void end(int status) override { throw RunEnded{status}; }
};

void poweron(MadeUpShell& shell) {
    vpc::reset(vpc::Profile{}, &shell, vpc::hertz(60));
    shell.typeearlykeys();
    bootshow::resetsystem();
}

// Retraces the program counts in waitvsync(30), where the machine's clock
// then is, and where it would be on the hardware: at the end of the 30th pulse.
struct Count {
    uint32_t retraces;
    uint64_t endsat, expected;
};
Count countthirty(MadeUpShell& shell) {
    bootshow::vsync();
    uint32_t first = vpc::retraces();
    shell.sleeps.clear();
    bootshow::waitvsync(30);
    return Count{vpc::retraces() - first, shell.now(), vpc::retracestart(first + 30) + vpc::retracelength()};
}

TEST(RealTimeRules, AWaitForTheRetraceSleepsOnceAnEdgeAndEndsAtThePulsesEnd) {
    MadeUpShell shell;
    poweron(shell);
    Count c = countthirty(shell);
    EXPECT_EQ(c.retraces, 30u);
    EXPECT_EQ(c.endsat, c.expected);
    // The end of a pulse and the start of the next: two sleeps a retrace.
    EXPECT_EQ(shell.sleeps.size(), 60u);
    EXPECT_EQ(shell.lag(), 0u);
}

TEST(RealTimeRules, ALateWakeUpBecomesLagThatTheNextQuietWaitMakesUp) {
    MadeUpShell shell;
    shell.overshoot = 300000;  // far longer than the 64 us pulse
    poweron(shell);
    Count c = countthirty(shell);
    EXPECT_EQ(c.retraces, 30u) << "no pulse is missed";
    EXPECT_EQ(c.endsat, c.expected);
    // The latest wake-up's lateness, less the pulse it made up, not the sum of them.
    EXPECT_EQ(shell.lag(), 300000u - vpc::retracelength());
    // The pulse's end is within the lag: only the starts sleep.
    EXPECT_EQ(shell.sleeps.size(), 30u);
}

TEST(RealTimeRules, AStepOfACoarseClockOverTheRetracePulseLandsOnItsStart) {
    struct Case {
        uint64_t clockstep;
        bool seen;
    };
    // A page's clock moves in steps of up to a millisecond, far longer than
    // the 64 us pulse: without the rule the program would step over it.
    for (Case k : {Case{2 * kMs, true}, Case{0, false}}) {
        SCOPED_TRACE("clockstep " + std::to_string(k.clockstep));
        MadeUpShell shell({k.clockstep, 0});
        poweron(shell);
        bootshow::vsync();
        uint32_t n = vpc::retraces();
        EXPECT_FALSE(bootshow::retracing());  // its answer changes when retrace n + 1 starts
        shell.t += vpc::retracestart(n + 1) - shell.now() + kMs / 2;
        EXPECT_EQ(bootshow::retracing(), k.seen);
        EXPECT_EQ(vpc::retraces(), n + 1);
        if (k.seen) {
            EXPECT_EQ(shell.now(), vpc::retracestart(n + 1));
        }
    }
}

TEST(RealTimeRules, ASlowScanoutStallsTheMachineAndAShellOfAnEventLoopGetsTheCpuBack) {
    struct Case {
        uint64_t maxrun;
        size_t yields;
    };
    // 20 ms a scanout, longer than a frame: the machine never sleeps, and
    // with maxrun 50 ms gives the CPU back every third retrace.
    for (Case k : {Case{0, 0}, Case{50 * kMs, 3}}) {
        SCOPED_TRACE("maxrun " + std::to_string(k.maxrun));
        MadeUpShell shell({0, k.maxrun});
        poweron(shell);
        ASSERT_TRUE(bootshow::vesainit(bootshow::kVesaMode));
        bootshow::vsync();
        shell.scancost = 20 * kMs;
        uint32_t first = vpc::retraces();
        shell.scans.clear();
        shell.sleeps.clear();
        shell.yields.clear();
        bootshow::waitvsync(10);
        EXPECT_EQ(vpc::retraces(), first + 10) << "every retrace was seen by the program";
        ASSERT_EQ(shell.scans.size(), 10u);
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(shell.scans[i], first + i + 1);
        // The first wait's, before the machine fell behind, and those that give the CPU back.
        EXPECT_EQ(shell.sleeps.size(), 1 + k.yields);
        EXPECT_EQ(shell.yields.size(), k.yields);
        for (size_t i = 1; i < shell.yields.size(); i++) EXPECT_GE(shell.yields[i] - shell.yields[i - 1], k.maxrun);
    }
}

TEST(RealTimeRules, AKeyWaitSleepsARetraceAtATimeUntilNothingButAKeyCanComeAndThenForTheKey) {
    // The script's key at retrace 20: a sleep to every retrace up to it, even
    // where the shell could sleep until a key.
    MadeUpShell scripted({}, {{20, "x"}});
    scripted.cansleepforkey = true;
    poweron(scripted);
    bootshow::waitkey();
    EXPECT_EQ(vpc::retraces(), 20u);
    EXPECT_EQ(vpc::keysread(), 1u);
    EXPECT_EQ(scripted.keysleeps, 0);
    EXPECT_EQ(scripted.sleeps.size(), 20u);

    // A dry script: once retrace 1 has shown what the reset drew, a shell
    // that can sleeps until the key; one that cannot wakes every retrace.
    for (bool can : {true, false}) {
        SCOPED_TRACE(can ? "sleeps for a key" : "cannot sleep for a key");
        MadeUpShell shell;
        shell.cansleepforkey = can;
        poweron(shell);
        uint32_t polls = 0;
        while (bootshow::inkey() == 0 && ++polls < 40 * 2) {
        }
        if (can) {
            EXPECT_EQ(shell.keysleeps, 1);
            EXPECT_TRUE(shell.waitedforkey);
            EXPECT_FALSE(shell.waitsforkey()) << "the key is taken";
            EXPECT_EQ(shell.sleeps.size(), 1u) << "to retrace 1";
        } else {
            EXPECT_TRUE(shell.waitsforkey());
            EXPECT_EQ(vpc::keysread(), 0u);
            EXPECT_GE(vpc::retraces(), 39u);
            EXPECT_EQ(shell.sleeps.size(), size_t(vpc::retraces()));
        }
    }
}

TEST(RealTimeRules, AHoldWakesOnceARetraceForGood) {
    struct Holder : MadeUpShell {
        void scanned(uint32_t n, const vpc::Picture& pic) override {
            MadeUpShell::scanned(n, pic);
            if (n == 30) throw RunEnded{0};  // the shell ends it, as a window's close does
        }
    } shell;
    poweron(shell);
    EXPECT_THROW(bootshow::hold(), RunEnded);
    EXPECT_TRUE(shell.holding());
    EXPECT_EQ(vpc::retraces(), 30u);
    EXPECT_EQ(shell.sleeps.size(), 30u);
    EXPECT_EQ(shell.now(), vpc::retracestart(30));
}

// nextretrace's retraces() + 1 wrapped to 0 at the counter's end, and the
// hold spun on a full core. There the screen stands and the host sleeps a
// frame at a time.
TEST(RealTimeRules, AHoldAtTheCountersEndSleepsAFrameAtATime) {
    struct Holder : MadeUpShell {
        std::vector<uint64_t> atend;  // the clock at each sleep once the counter stopped
        void sleepuntil(uint64_t deadline) override {
            if (vpc::retraces() == UINT32_MAX) atend.push_back(clock());
            if (atend.size() == 4) throw RunEnded{0};
            MadeUpShell::sleepuntil(deadline);
        }
    } shell;
    poweron(shell);
    shell.t += vpc::retracestart(UINT32_MAX - 2);
    vpc::machine.retraces = UINT32_MAX - 3;
    EXPECT_THROW(bootshow::hold(), RunEnded);
    EXPECT_EQ(vpc::retraces(), UINT32_MAX);
    EXPECT_EQ(shell.scans.size(), 0u);  // text mode: no pictures, but the retraces came
    for (size_t i = 1; i < shell.atend.size(); i++) EXPECT_EQ(shell.atend[i] - shell.atend[i - 1], vpc::frameperiod());
}

}  // namespace
