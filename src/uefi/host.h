// The virtual PC's host on the firmware: the shared real-time host
// (common/realtime.h) with the firmware's clock and sleep (uefi/clock.h),
// keys at every retrace and in the key wait, and the pictures on the screen.
#pragma once

#include <stdint.h>

#include "common/realtime.h"
#include "uefi/screen.h"

namespace uefi {

class FirmwareHost : public common::RealTimeHost {
public:
    // The counter is exact, but the CPU is not always the program's: the
    // firmware's System Management Mode (or, in an emulator, the host) may
    // keep it for longer than the 60 us retrace pulse between two polls. A
    // poll that comes up to 4 ms after the moment its answer changed sees
    // that moment, so that no retrace is missed for it.
    static constexpr common::RealTimeRules kRules{4000000, 0};

    explicit FirmwareHost(Screen& screen) : RealTimeHost({}, kRules), screen_(screen) {}
    // The machine's clock starts: after vpc::reset, whose time the machine does not see.
    void poweron() { startclock(); }

    void modeset(uint16_t mode) override;
    [[noreturn]] void hold() override;
    [[noreturn]] void end(int status) override;

protected:
    uint64_t clock() override;
    void sleepuntil(uint64_t deadline) override;
    bool sleepforkey() override;
    void scanned(uint32_t n, const vpc::Picture& pic) override;

private:
    Screen& screen_;
};

// How every run ends: a picture left on the screen stays until a key; then
// "BOOTSHOW ended with status N." on the console, and a key returns to the
// firmware with that status. message, when there is one, comes first.
[[noreturn]] void finish(Screen* screen, int status, const char* message = nullptr);

}  // namespace uefi
