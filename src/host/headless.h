// A run in virtual time: the clock advances only as the program polls, so
// every run of the same arguments gives the same pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "host/keys.h"
#include "host/output.h"
#include "pc/virt/vpc.h"

namespace host {

// The status of a headless run that the watchdog ended.
constexpr int kStatusStopped = 3;

class VirtualHost : public vpc::Host {
public:
    static constexpr uint64_t kPollCost = 1000;           // ns of machine time per poll
    static constexpr uint64_t kPatience = 1000000000ull;  // 1 s

    explicit VirtualHost(std::vector<KeyEvent> script = {});
    // Puts the script's events for retrace 0 in the key queue; after vpc::reset.
    void typeearlykeys();
    void addoutput(Output* out) { outputs_.push_back(out); }

    uint64_t now() override { return t_; }
    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    [[noreturn]] void hold() override;

    // The key queue's script has nothing more to give.
    bool dry() const { return script_.dry(); }

private:
    void watchdog();

    KeyScript script_;
    std::vector<Output*> outputs_;
    uint64_t t_ = 0;
    uint64_t lastportquiet_ = 0, lastkeyquiet_ = 0;
    uint64_t dryat_ = 0;            // when the last script event was delivered
    uint64_t waitingsince_ = 0;     // first of the latest run of empty key polls
    uint64_t lastemptypoll_ = 0;
    bool waiting_ = false, holding_ = false;
    uint64_t holdsince_ = 0;
};

}  // namespace host
