// The show on a thread of its own: the system's program on the virtual PC,
// its clock the real one, as the window plays it. Plymouth's event loop
// must never wait for the program, so the program keeps its own loop here
// and hands over each new picture, which the loop takes when woken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/virt/vpc.h"

namespace splash {

// The system's program with these option words (its argv[0] "bootshow"),
// on the virtual PC as it is; its status.
int runsystem(std::vector<std::string> options);

// A picture as the monitor showed it at a retrace.
struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(vpc::kPageBytes);  // palette indices
    uint8_t dac[256 * 3] = {};                                           // 6-bit levels
    uint32_t retrace = 0;
};

class Show {
public:
    // wake is called on the show's thread when a new picture waits to be taken.
    explicit Show(std::function<void()> wake) : wake_(std::move(wake)) {}
    ~Show() { stop(); }
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    // Powers the virtual PC on afresh and starts the program with these
    // option words; a show that is running is stopped first.
    void start(const std::vector<std::string>& options);
    // Ends the program wherever it is and waits for its thread: nothing of
    // it is left, and the picture last handed over stays with the caller.
    void stop();
    bool running() const { return thread_.joinable(); }
    // Keys for the program, as the DOS console gives them (ASCII, Shift-JIS,
    // \r, \b, \x1b): it sees them at the next retrace.
    void type(const std::string& bytes);
    // Copies the newest picture in mode 0x101 into frame; false when none
    // came since the last call.
    bool take(Frame& frame);
    // The program has come to its end (or a hold): no picture follows.
    bool ended() const { return ended_; }

private:
    class Host;
    void run(std::vector<std::string> words);
    // What the program's thread calls.
    void publish(uint32_t n, const vpc::Picture& pic);
    std::string keys();
    // Sleeps until the monotonic time deadline (ns; UINT64_MAX: none), or
    // while orkey until a key comes; false when the show is to stop.
    bool sleepuntil(uint64_t deadline, bool orkey);
    bool stopping() const { return stopping_; }

    std::function<void()> wake_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable woken_;  // a stop, or keys
    std::atomic<bool> stopping_{false}, ended_{false};
    // Guarded by mutex_:
    Frame newest_;
    bool fresh_ = false;
    std::string keys_;
};

}  // namespace splash
