#include "uefi/clock.h"

#include "uefi/efi.h"

namespace uefi {

constexpr uint64_t kTick = 10000;  // 1 ms in the timer's units of 100 ns

static uint64_t origin;
static uint64_t nsperticks;  // ns per counter tick, in 32.32 fixed point
static efi::Event timer;
static efi::TimerArch* timerarch;
static uint64_t firmwaretick;

static uint64_t counter() { return __builtin_ia32_rdtsc(); }


// The counter's rate from Stalls of two lengths: a Stall ends at its time or
// later, never sooner, and the firmware's loop in it may notice its time late
// by as long as one look at its timer takes (in an emulator, long enough to
// matter), and an emulator on a busy host may lose the CPU inside any of
// them. The shortest of each length, and their difference, leave that out:
// enough tries that one of each runs whole even when the emulator gets the CPU
// only part of the time (with three, a run in QEMU beside a busy host kept
// its pictures 5.6 % fast: the machine's time never runs ahead of this clock,
// so only its rate can). Eight of each take 0.5 s before the show.
constexpr uint64_t kShortUs = 5000, kLongUs = 55000;
constexpr int kMeasures = 8;

static uint64_t shortest(uint64_t us) {
    uint64_t ticks = UINT64_MAX;
    for (int i = 0; i < kMeasures; i++) {
        uint64_t before = counter();
        efi::bs->stall(us);
        uint64_t t = counter() - before;
        if (t < ticks) ticks = t;
    }
    return ticks;
}

void startclock() {
    void* p = nullptr;
    if (efi::bs->locateprotocol(&efi::kTimerArchGuid, nullptr, &p) == efi::kSuccess) {
        timerarch = static_cast<efi::TimerArch*>(p);
        if (timerarch->gettimerperiod(timerarch, &firmwaretick) != efi::kSuccess || firmwaretick <= kTick ||
            timerarch->settimerperiod(timerarch, kTick) != efi::kSuccess)
            timerarch = nullptr;
    }
    efi::bs->createevent(efi::kEvtTimer, 0, nullptr, nullptr, &timer);
    uint64_t shorter = shortest(kShortUs), longer = shortest(kLongUs);
    uint64_t ticks = longer > shorter ? longer - shorter : longer;
    nsperticks = (((kLongUs - kShortUs) * 1000) << 32) / (ticks ? ticks : 1);
    origin = counter();
}

void stopclock() {
    if (timerarch) timerarch->settimerperiod(timerarch, firmwaretick);
    timerarch = nullptr;
}

uint64_t clockns() { return uint64_t((unsigned __int128)(counter() - origin) * nsperticks >> 32); }

void sleepuntil(uint64_t t) {
    uint64_t now = clockns();
    if (t <= now) return;
    efi::bs->settimer(timer, efi::kTimerRelative, (t - now + 99) / 100);
    uint64_t index;
    efi::bs->waitforevent(1, &timer, &index);
}

}  // namespace uefi
