// Inside the virtual PC: its BIOS and DOS services and its memory map.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "pc/pc.h"

namespace vpc {

// The VBE, VGA, DOS/V and DOS services behind INT 10h, 15h and 21h.
void int10(bootshow::Regs& r);
void int15(bootshow::Regs& r);
void int21(bootshow::Regs& r);
// The routines in the virtual ROM that a far call can reach.
void romcall(uint16_t off, bootshow::Regs& r);

// Puts the ROM's contents (mode list, strings, the VGA font) in place.
void installrom();
// INT 10h AH = 00h: a BIOS mode, its number in the BIOS data area.
void setbiosmode(uint8_t mode);

// Real-mode memory of len bytes at seg:off as a host pointer: the system's
// own buffers (farptr) or the first MB. Null when it lies outside both.
uint8_t* realmem(uint16_t seg, uint16_t off, size_t len);

}  // namespace vpc
