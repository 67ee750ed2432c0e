// The machine in a page. In real time its clock is the page's, and a poll
// whose answer cannot change before a known time gives the browser the
// thread until then (the stack unwinds, Asyncify), so that a page that
// waits uses no CPU. In virtual time it runs as the headless program does,
// giving the browser the thread now and then so that the page stays alive.
#pragma once

#include <cstdint>
#include <vector>

#include "common/keys.h"
#include "common/realtime.h"
#include "common/virtualhost.h"
#include "pc/virt/vpc.h"

namespace web {

class PageHost : public common::RealTimeHost {
public:
    explicit PageHost(std::vector<common::KeyEvent> script = {});

    void modeset(uint16_t mode) override;
    [[noreturn]] void hold() override;
    [[noreturn]] void end(int status) override;

protected:
    uint64_t clock() override;
    void sleepuntil(uint64_t deadline) override;
    bool sleepforkey() override;
    void scanned(uint32_t n, const vpc::Picture& pic) override;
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
