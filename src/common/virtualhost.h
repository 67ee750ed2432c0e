// A run in virtual time: the clock advances only as the program polls, so
// every run of the same arguments gives the same pictures. The headless
// program, the tests and every other shell without the real clock build on it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/keys.h"
#include "control/main.h"
#include "pc/virt/vpc.h"

namespace common {

class VirtualHost : public vpc::Host {
public:
    static constexpr uint64_t kPollCost = 1000;           // ns of machine time per poll
    static constexpr uint64_t kPatience = 1000000000ull;  // 1 s

    explicit VirtualHost(std::vector<KeyEvent> script = {});
    // Puts the script's events for retrace 0 in the key queue; after vpc::reset.
    void typeearlykeys();

    uint64_t now() override { return t_; }
    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    [[noreturn]] void hold() override;

    // The key queue's script has nothing more to give.
    bool dry() const { return script_.dry(); }

    // A run of the show with options o that waits at its final key (the
    // banner complete) with the script dry has shown the whole show: the
    // watchdog ends it with kStatusDone. Stuck at any other wait (the start
    // screen, the author prompt) it stays kStatusStopped, as it is for every
    // run whose shell does not call this.
    void endwellatfinalwait(const bootshow::Options& o);
    // The program waits at the show's final key now.
    bool atfinalwait() const;

protected:
    // What the shell makes of retrace n and its picture (outputs, a look for
    // signals), after the script's keys for it and before the watchdog.
    virtual void scanned(uint32_t n, const vpc::Picture& pic) {
        (void)n;
        (void)pic;
    }

private:
    void watchdog();

    KeyScript script_;
    uint64_t t_ = 0;
    uint64_t lastportquiet_ = 0, lastkeyquiet_ = 0;
    uint64_t dryat_ = 0;            // when the last script event was delivered
    uint64_t waitingsince_ = 0;     // first of the latest run of empty key polls
    uint64_t lastemptypoll_ = 0;
    bool waiting_ = false, holding_ = false;
    uint32_t finalflushes_ = 0;     // the key queue's flushes at the final wait; 0: no such wait
    uint64_t holdsince_ = 0;
};

}  // namespace common
