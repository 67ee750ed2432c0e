// A run in real time on Linux: the machine's clock is the monotonic clock,
// its sleep clock_nanosleep, and the window (if any) is drawn and asked for
// its events at every retrace.
#pragma once

#include <cstdint>
#include <vector>

#include "common/keys.h"
#include "common/messages.h"
#include "common/realtime.h"
#include "host/ending.h"
#include "host/output.h"
#include "host/window.h"
#include "pc/virt/vpc.h"

namespace host {

class RealTimeHost : public common::RealTimeHost {
public:
    // window may be null: a real-time run without one (for tests).
    explicit RealTimeHost(Window* window, std::vector<common::KeyEvent> script = {});
    void addoutput(Output* out) { outputs_.push_back(out); }

    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    void modeset(uint16_t mode) override;
    [[noreturn]] void end(int status) override { endrun(status); }

    // What the window's title says: holding, waiting for a key, or playing.
    RunState state() const;
    // The messages over the window's picture: none at all when quiet; the
    // show's waits for a key that ask for one (common::keywaits).
    void setmessages(bool quiet, common::KeyWaits waits);

    // The show has ended with its picture left on the screen (/K2): the
    // window goes on showing it, its title saying so, until a key is typed
    // or the window is closed. The save keys still save it.
    void keepend();

protected:
    uint64_t clock() override;
    void sleepuntil(uint64_t deadline) override;
    void scanned(uint32_t n, const vpc::Picture& pic) override;

private:
    void takeevents(const WindowEvents& events, const vpc::Picture& pic);
    void noteevents(const WindowEvents& events, const vpc::Picture& pic);
    void tellmessage();
    int eventwait();
    void pause(const vpc::Picture& pic);

    Window* window_;
    std::vector<Output*> outputs_;
    bool pausing_ = false;
    vpc::Picture last_{nullptr, nullptr};  // the latest picture shown
    common::Messages messages_;
    common::KeyWaits keywaits_{0, 0};
    bool fullscreen_ = false;  // as the window was last seen
};

}  // namespace host
