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

}  // namespace boot

extern "C" {
extern boot::Frame frame;
extern boot::State runstate;
extern boot::Settings settings;  // the settings sector, at offset 0 of the segment
extern uint32_t oldint15;        // the BIOS's INT 15h, for what the font service passes on

[[noreturn]] void runprogram(uint32_t psp) __attribute__((regparm(0)));
void stopforlook();

// The entries that the interrupt table and the font service hand out.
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
[[noreturn]] void residentmain(uint32_t drive, uint32_t spt, uint32_t heads);
}
