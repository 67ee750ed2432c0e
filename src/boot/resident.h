// The resident layer: what its C++ code and its doors in start.S share.
#pragma once

#include <stdint.h>

#include "boot/layout.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

namespace boot {

// The caller's registers at a service entry, given back when it returns;
// flags: the caller's, of which the carry and zero flags go back.
struct Frame {
    uint16_t ax, bx, cx, dx, si, di, bp, es, ds;  // +0 ... +16: start.S reads them by offset
    uint16_t flags;
};
constexpr uint16_t kCarry = 0x0001, kZero = 0x0040;

// The interrupt table, and the far address of an entry of the layer's.
uint32_t vector(uint8_t n);
void setvector(uint8_t n, uint32_t v);
uint32_t ours(void (*entry)());

// A failure of the layer before the program runs: its line, then a key restarts.
[[noreturn]] void fail(const char* why);

// pace.cpp: the clock and the retrace the program gets for the setting
// (Pace); returns the one chosen, kPacePort or kPaceTimer. stoppace puts
// back what startpace changed.
uint8_t startpace(uint8_t setting);
void stoppace();
// At the program's end: the pulses it has not seen count as lost (State).
void settlepace();
// The program asked for a key (INT 21h 06h): a long run of asks with no read
// of port 3DAh between them is a wait for a key, whose pulses are not made up.
void notekeypoll();

}  // namespace boot

extern "C" {
extern boot::Frame frame;
extern boot::State runstate;
extern boot::Settings settings;  // the settings sector, at offset 0 of the segment
extern uint32_t oldint15;        // the BIOS's INT 15h, for what the font service passes on
extern uint32_t oldint10;        // the BIOS's INT 10h, to which the mode-set count passes on
extern uint32_t oldint01;        // what the retrace trap passes on

[[noreturn]] void runprogram(uint32_t psp) __attribute__((regparm(0)));
void stopforlook();

// The entries that the interrupt table and the font service hand out.
void int01entry();
void int10entry();
void int15entry();
void int20entry();
void int21entry();
void sbcsread();
void dbcsread();

// Their C++ handlers, called by start.S with the caller's registers in frame.
void int20service();
void int21service();
void sbcsservice();
void dbcsservice();
uint8_t retracebits();  // the trap's: bits 3 and 0 of port 3DAh from the layer's clock
void vbemodeset();      // after the BIOS's 4F02h: the layer's retrace starts afresh
[[noreturn]] void residentmain(uint32_t drive, uint32_t spt, uint32_t heads, uint32_t first);
}
