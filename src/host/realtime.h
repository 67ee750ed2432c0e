// A run in real time: the machine's clock is the monotonic clock, and a poll
// whose answer cannot change before a known time sleeps instead of spinning.
#pragma once

#include <cstdint>
#include <vector>

#include "common/keys.h"
#include "host/ending.h"
#include "host/output.h"
#include "host/window.h"
#include "pc/virt/vpc.h"

namespace host {

class RealTimeHost : public vpc::Host {
public:
    // window may be null: a real-time run without one (for tests).
    explicit RealTimeHost(Window* window, std::vector<common::KeyEvent> script = {});
    // Puts the script's events for retrace 0 in the key queue; after vpc::reset.
    void typeearlykeys();
    void addoutput(Output* out) { outputs_.push_back(out); }

    uint64_t now() override;
    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    void modeset(uint16_t mode) override;
    [[noreturn]] void hold() override;
    [[noreturn]] void end(int status) override { endrun(status); }

    // How far the machine's clock is behind the monotonic clock, in ns.
    uint64_t lag() const { return lag_; }

    // What the window's title says: holding, waiting for a key, or playing.
    RunState state() const;

private:
    uint64_t monotonic() const;
    void quietuntil(uint64_t t);
    void stall(uint64_t since) { lag_ += monotonic() - since; }
    void takeevents(const WindowEvents& events, const vpc::Picture& pic);
    void pause(const vpc::Picture& pic);
    uint32_t keystaken() const { return vpc::machine.stats.keypolls - emptykeypolls_; }

    Window* window_;
    common::KeyScript script_;
    std::vector<Output*> outputs_;
    uint64_t origin_;
    uint64_t lag_ = 0;
    uint64_t lastportquiet_ = UINT64_MAX, lastkeyquiet_ = UINT64_MAX;
    bool holding_ = false, pausing_ = false;
    uint32_t emptykeypolls_ = 0;    // key polls that found the queue empty
    uint32_t emptypollretrace_ = 0; // the retrace of the latest of them
    uint32_t takenbeforeit_ = 0;    // the keys taken before it
};

}  // namespace host
