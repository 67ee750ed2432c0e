// A run in real time, for every shell that has a clock and a way to sleep:
// the machine's clock is the shell's, and a poll whose answer cannot change
// before a known time sleeps until then instead of spinning.
//
// A shell derives from RealTimeHost, calls startclock() when its clock can
// be read (in its constructor), and supplies:
//   clock()          its monotonic clock in ns, from any origin, never going back;
//   sleepuntil(d)    the CPU idle until clock() reads d (at once when it already
//                    does); it may come back sooner (a signal, an event of the
//                    shell's): the program polls again and sleeps again;
//   scanned(n, pic)  what it makes of retrace n's picture (draws it, records it);
//   end(status)      the run's end, as vpc::Host has it;
// and, where it has them:
//   sleepforkey()    sleeps until a key is typed, for a program that waits for
//                    one while nothing else can change: its script is dry and
//                    the next picture is the same (the default cannot: false,
//                    and the program wakes at every retrace);
//   modeset(mode), hold() (the default holds for good, waking at every retrace).
// The rules say how coarse its clock is and how long the program may keep
// the CPU without sleeping (a shell whose thread is also its event loop).
//
// It gets vpc::Host's now(), portpoll(), keypoll() and retrace() done for it:
// the machine's time runs behind the shell's clock by lag(): it stands still
// while the shell takes a picture or otherwise stalls the machine (a scanout
// takes no time on the hardware), and while a sleep overshoots the moment it
// was for, so that no poll misses a change, however short; a quiet wait makes
// the lag up again. A wait loop sleeps at most until the next retrace, so the
// shell wakes once a retrace while the program waits. The key script is
// typed at the start of its retraces. For its own parts it has stalled()
// (time the shell took besides a scanout, such as opening a window),
// stopped() (a pause the program never sees), nextretrace() (a wait for the
// next retrace's picture, as a hold that ends after it makes), and
// waitsforkey() and holding() for what a title or a status line says.
//
// Nothing here needs more of a C++ library than the virtual PC does: no
// threads, clocks, exceptions or streams, so that a shell without an
// operating system (firmware) builds on it as well.
#pragma once

#include <stdint.h>

#include <vector>

#include "common/keys.h"
#include "pc/virt/vpc.h"

namespace common {

struct RealTimeRules {
    // The longest step of the shell's clock, in ns; 0 for a clock that moves
    // in steps shorter than the retrace pulse.
    uint64_t clockstep = 0;
    // The longest the program keeps the CPU without sleeping, in ns, when it
    // never waits (a machine slower than the display); 0: as long as it likes.
    uint64_t maxrun = 0;
};

class RealTimeHost : public vpc::Host {
public:
    explicit RealTimeHost(std::vector<KeyEvent> script = {}, RealTimeRules rules = {});
    // Puts the script's events for retrace 0 in the key queue; after vpc::reset.
    void typeearlykeys() { script_.typedue(0); }

    uint64_t now() override;
    void portpoll(uint64_t quiet_until) override;
    void keypoll(uint64_t next_retrace) override;
    void retrace(uint32_t n, const vpc::Picture& pic) override;
    [[noreturn]] void hold() override;

    // How far the machine's clock is behind the shell's, in ns.
    uint64_t lag() const { return lag_; }
    // The program holds its screen for good.
    bool holding() const { return holding_; }
    // The program waits for a key: lately its key polls found the queue
    // empty and it took none since (at every retrace at the final key, every
    // 16 at the author prompt's first line).
    bool waitsforkey() const;

protected:
    // The machine's time 0 is now.
    void startclock();
    virtual uint64_t clock() = 0;
    virtual void sleepuntil(uint64_t deadline) = 0;
    virtual bool sleepforkey() { return false; }
    virtual void scanned(uint32_t n, const vpc::Picture& pic) = 0;

    // The machine's clock stood still from the shell's clock reading since
    // until now, as in a scanout: quiet waits make the time up.
    void stalled(uint64_t since) { lag_ += clock() - since; }
    // The machine's clock stood still from since until now for good (a pause):
    // the program never sees that time.
    void stopped(uint64_t since) { origin_ += clock() - since; }
    // Sleeps until the next retrace and scans it out.
    void nextretrace();

private:
    void quietuntil(uint64_t t);
    void breathe();

    KeyScript script_;
    RealTimeRules rules_;
    uint64_t origin_ = 0;     // the shell's clock at power-on
    uint64_t lag_ = 0;
    uint64_t lastsleep_ = 0;  // the shell's clock when the program last slept
    uint64_t lastportquiet_ = UINT64_MAX, lastkeyquiet_ = UINT64_MAX;
    uint64_t change_ = 0;     // when the answer of the latest port poll changes
    uint64_t lastnow_ = 0;    // the machine's time as now() last gave it
    bool holding_ = false;
    uint32_t emptykeypolls_ = 0;    // key polls that found the queue empty
    uint32_t emptypollretrace_ = 0; // the retrace of the latest of them
    uint32_t readbeforeit_ = 0;     // the keys read before it
};

}  // namespace common
