// A test's wait for what nothing tells it of (a window mapped, a picture
// drawn, a daemon answering): the condition polled until it holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True as soon as done() holds, asked every 20 ms; false when it still does
// not after the seconds given (asked once more at the end).
inline bool waitfor(double seconds, const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}
