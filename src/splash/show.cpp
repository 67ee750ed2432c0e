#include "splash/show.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/realtime.h"
#include "control/main.h"

namespace splash {

namespace {

// Thrown through the program where it ends, holds or is stopped: its thread unwinds to run().
struct Unwind {};

uint64_t monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

}  // namespace

// The real-time rule of every shell with a clock (common/realtime.h): here
// the clock is the monotonic one, a sleep is a wait on the show's condition
// that a stop or a key cuts short, and keys from Plymouth go to the
// program at its retraces, or at once while it waits for one.
class Show::Host : public common::RealTimeHost {
public:
    explicit Host(Show& show) : show_(show) { startclock(); }

    // The screen stands for good: nothing will change any more, and the
    // thread has no more to do. Its last picture stays on the displays.
    [[noreturn]] void hold() override { throw Unwind{}; }
    [[noreturn]] void end(int) override { throw Unwind{}; }

protected:
    uint64_t clock() override { return monotonic(); }
    void sleepuntil(uint64_t deadline) override {
        if (!show_.sleepuntil(deadline, false)) throw Unwind{};
    }
    bool sleepforkey() override {
        if (!show_.sleepuntil(UINT64_MAX, true)) throw Unwind{};
        vpc::typekeys(show_.keys());
        return true;
    }
    void scanned(uint32_t n, const vpc::Picture& pic) override {
        vpc::typekeys(show_.keys());
        if (pic.pixels && pic.changed) show_.publish(n, pic);
        if (show_.stopping()) throw Unwind{};
    }

private:
    Show& show_;
};

void Show::start(const std::vector<std::string>& options) {
    stop();
    stopping_ = false;
    ended_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fresh_ = false;
        keys_.clear();
    }
    thread_ = std::thread(&Show::run, this, options);
}

void Show::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_all();
    thread_.join();
}

void Show::run(std::vector<std::string> words) {
    // Wake-ups as exact as the kernel gives them: the retrace pulse is 64 us.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    Host host(*this);
    vpc::reset(vpc::Profile{}, &host);
    host.typeearlykeys();
    bootshow::resetsystem();
    try {
        runsystem(std::move(words));
    } catch (const Unwind&) {
    }
    vpc::machine.host = nullptr;
    ended_ = true;
}

int runsystem(std::vector<std::string> options) {
    options.insert(options.begin(), "bootshow");
    std::vector<char*> argv;
    for (std::string& w : options) argv.push_back(w.data());
    argv.push_back(nullptr);
    return bootshow::main(int(options.size()), argv.data());
}

void Show::publish(uint32_t n, const vpc::Picture& pic) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(newest_.pixels.data(), pic.pixels, vpc::kPageBytes);
        std::memcpy(newest_.dac, pic.dac, sizeof newest_.dac);
        newest_.retrace = n;
        if (fresh_) return;  // the loop has been woken and has not taken the last one yet
        fresh_ = true;
    }
    wake_();
}

bool Show::take(Frame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh_) return false;
    std::memcpy(frame.pixels.data(), newest_.pixels.data(), vpc::kPageBytes);
    std::memcpy(frame.dac, newest_.dac, sizeof frame.dac);
    frame.retrace = newest_.retrace;
    fresh_ = false;
    return true;
}

void Show::type(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_ += bytes;
    }
    woken_.notify_all();
}

std::string Show::keys() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string k;
    k.swap(keys_);
    return k;
}

bool Show::sleepuntil(uint64_t deadline, bool orkey) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto cut = [&] { return stopping_ || (orkey && !keys_.empty()); };
    if (deadline == UINT64_MAX) {
        woken_.wait(lock, cut);
    } else {
        using namespace std::chrono;
        woken_.wait_until(lock, steady_clock::time_point{nanoseconds(deadline)}, cut);  // steady_clock is CLOCK_MONOTONIC
    }
    return !stopping_;
}

}  // namespace splash
