// The machine in a page. In real time its clock is the page's, and a poll
// whose answer cannot change before a known time gives the browser the
// thread until then (the stack unwinds, Asyncify), so that a page that
// waits uses no CPU. In virtual time it runs as the headless program does,
// giving the browser the thread now and then so that the page stays alive.
#pragma once

#include <cstdint>
#include <vector>

#include "common/keys.h"
#include "common/virtualhost.h"
#include "pc/virt/vpc.h"

namespace web {

class PageHost : public vpc::Host {
public:
    explicit PageHost(std::vector<common::KeyEvent> script = {});
    // Puts the script's events for retrace 0 in the key queue; after vpc::reset.
    void typeearlykeys() { script_.typedue(0); }

    uint64_t now() override;
    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    void modeset(uint16_t mode) override;
    [[noreturn]] void hold() override;
    [[noreturn]] void end(int status) override;

private:
    void quietuntil(uint64_t t);
    void breathe();

    common::KeyScript script_;
    uint64_t origin_;         // the page's clock at power-on, in ns
    uint64_t lag_ = 0;        // how far the machine's clock is behind the page's, in ns
    double lastsleep_ = 0;    // the page's clock when the browser last had the thread
    uint64_t lastportquiet_ = UINT64_MAX, lastkeyquiet_ = UINT64_MAX;
    uint64_t change_ = 0;     // when the answer of the latest port poll changes
    uint64_t lastnow_ = 0;    // the machine's time as now() last gave it
};

class VirtualPageHost : public common::VirtualHost {
public:
    using common::VirtualHost::VirtualHost;
    void modeset(uint16_t mode) override;
    [[noreturn]] void end(int status) override;

protected:
    void scanned(uint32_t n, const vpc::Picture& pic) override;

private:
    double lastsleep_ = 0;  // performance.now() when the browser last had the thread
};

}  // namespace web
