// The real-time host: the machine's clock is the monotonic clock, polls that
// cannot see a change sleep, and no retrace is lost to a slow host.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "common/status.h"
#include "display/display.h"
#include "host/realtime.h"
#include "host/ending.h"
#include "host/signals.h"
#include "tests/harness.h"

using Clock = std::chrono::steady_clock;

namespace {

// An output that takes its time over every picture, as a slow window would.
struct SlowOutput : host::Output {
    std::chrono::milliseconds each;
    std::vector<uint32_t> seen;
    explicit SlowOutput(int ms) : each(ms) {}
    void picture(uint32_t n, const vpc::Picture&) override {
        seen.push_back(n);
        std::this_thread::sleep_for(each);
    }
};

// How often the calling thread has been taken off the CPU while it could run.
long preemptions() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nivcsw;
}

// Nanoseconds this thread has waited for a CPU while it could run: a sleep
// whose wake-up a busy machine delays counts here, though it is no preemption.
uint64_t waitedforcpu() {
    unsigned long long ran = 0, waited = 0;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &ran, &waited) != 2) waited = 0;
        std::fclose(f);
    }
    return waited;
}

class RealTime : public ::testing::Test {
protected:
    void boot(const std::string& keys = "") {
        std::vector<common::KeyEvent> events;
        std::string error;
        ASSERT_TRUE(common::parsekeys(keys, events, error)) << error;
        host_ = std::make_unique<host::RealTimeHost>(nullptr, events);
        vpc::reset(vpc::Profile{}, host_.get(), vpc::hertz(60));
        host_->typeearlykeys();
        bootshow::resetsystem();
        host::setending([](int status) { throw RunEnded{status}; });
    }
    void TearDown() override { host::setending(nullptr); }
    double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

    std::unique_ptr<host::RealTimeHost> host_;
};

TEST_F(RealTime, RetraceWaitsSleepAndCountEveryRetrace) {
    boot();
    // The machine's clock runs on while the test's thread is off the CPU
    // between two polls: taken off for a frame (a loaded machine), the program
    // misses a retrace, as a program on a real PC would. Such a measurement is
    // taken again: held off by a preemption, or by a wake-up that waited for a
    // busy CPU (a voluntary switch, which the preemptions do not count).
    for (int attempt = 1;; attempt++) {
        bootshow::vsync();  // a slow start-up (a sanitizer build, a loaded machine) may span a retrace
        uint32_t first = vpc::machine.retraces;
        uint32_t reads = vpc::machine.stats.portreads;
        long preempted = preemptions();
        uint64_t waited = waitedforcpu();
        auto start = Clock::now();
        // A late wake-up leaves the machine's clock behind the monotonic one;
        // the quiet waits make that lag up, so the 30 retraces may take that
        // much less on the wall.
        double lagbefore = double(host_->lag()) / 1e9;
        bootshow::waitvsync(30);
        double wall = since(start);
        bool heldoff = preemptions() != preempted || waitedforcpu() - waited > 50000;
        if (heldoff && attempt < 20) continue;
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        EXPECT_EQ(vpc::machine.retraces, first + 30);
        // A spinning wait reads the port millions of times; a sleeping one a few times an edge.
        EXPECT_LT(vpc::machine.stats.portreads - reads, 30u * 10);
        EXPECT_GE(wall, 29.0 / 60 - lagbefore) << "the clock is real";
        EXPECT_LT(wall, 30.0 / 60 + 2.0);
        break;
    }
    // The lag is what the latest wake-up came late, whatever came before: one
    // retrace soon finds the machine within a frame of the clock.
    bool keptup = false;
    for (int i = 0; i < 30 && !keptup; i++) {
        bootshow::vsync();
        keptup = host_->lag() < vpc::frameperiod();
    }
    EXPECT_TRUE(keptup) << "the machine keeps up with the clock: lag " << host_->lag() << " ns";
}

TEST_F(RealTime, KeyWaitsSleepUntilTheRetraceThatBringsTheKey) {
    boot("20:x");
    bootshow::waitkey();
    // The key comes with retrace 20; a poll delayed by a loaded machine may see the next one begun too.
    EXPECT_GE(vpc::machine.retraces, 20u);
    EXPECT_LE(vpc::machine.retraces, 21u);
    EXPECT_LT(vpc::machine.stats.keypolls, 20u * 10);
    EXPECT_TRUE(vpc::machine.keys.empty());
}

TEST_F(RealTime, AKeyWaitWakesOncePerRetrace) {
    // The key comes late enough that the wait spans 30 retraces even when a
    // loaded machine (the sanitizer build beside others) takes half a second to
    // reach the first vsync: with the key at 40 it once spanned only 21.
    boot("70:x");
    bootshow::vsync();
    uint32_t first = vpc::machine.retraces, polls = vpc::machine.stats.keypolls;
    bootshow::waitkey();
    uint32_t spent = vpc::machine.retraces - first;
    EXPECT_GE(spent, 30u);
    // A retrace takes two polls: one finds the queue empty, the next sleeps
    // to the retrace that may fill it. A wake-up before it would make three.
    EXPECT_LE(vpc::machine.stats.keypolls - polls, 2 * spent + 3);
}

TEST_F(RealTime, ASlowHostStallsTheMachineInsteadOfLosingRetraces) {
    boot();
    SlowOutput slow(30);  // longer than a frame period
    host_->addoutput(&slow);
    ASSERT_TRUE(bootshow::vesainit(bootshow::kVesaMode));
    bootshow::vsync();
    uint32_t first = vpc::machine.retraces;
    slow.seen.clear();
    auto start = Clock::now();
    bootshow::waitvsync(10);
    EXPECT_EQ(vpc::machine.retraces, first + 10) << "every retrace was seen by the program";
    ASSERT_EQ(slow.seen.size(), 10u);
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(slow.seen[i], first + i + 1);
    EXPECT_GE(since(start), 10 * 0.030);
}

TEST_F(RealTime, HoldEndsOnlyFromOutside) {
    boot();
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(getpid(), SIGTERM);
    });
    host::catchsignals();
    int status = 0;
    try {
        bootshow::hold();
    } catch (const RunEnded& e) {
        status = e.status;
    }
    stopper.join();
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    host::forgetsignal();
    EXPECT_EQ(status, common::kStatusTerminated);
    EXPECT_GE(vpc::machine.retraces, 15u);  // 0.3 s at 60 Hz, less what the start took
    EXPECT_LE(vpc::machine.retraces, 60u);
}

}  // namespace
