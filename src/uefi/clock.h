// The machine's clock from the firmware: the time stamp counter, measured
// against the firmware's Stall, and sleeps in WaitForEvent on a timer.
#pragma once

#include <stdint.h>

namespace uefi {

// Measures the counter (some 200 ms) and asks the firmware for a 1 ms timer tick,
// so that a sleep ends within a millisecond of its time.
void startclock();
// Gives the firmware its own tick back.
void stopclock();
// Nanoseconds since startclock.
uint64_t clockns();
// Waits in WaitForEvent until clockns() reaches t (or just after).
void sleepuntil(uint64_t t);

}  // namespace uefi
