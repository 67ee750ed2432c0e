// The PC as the system sees it: software interrupts, far calls, ports and
// real-mode memory. src/pc/dos implements it on a real DOS machine,
// src/pc/virt on the virtual PC of the Linux program. Nothing above this
// header knows which one it runs on.
#pragma once

#include <stdint.h>

namespace bootshow {

// A real-mode far pointer as the BIOS hands them out: segment in the high
// word, offset in the low word (the layout of WinFuncPtr).
typedef uint32_t FarPtr;

// A sum rather than shift and or: GCC then sees through fpseg and fpoff of
// the result, and the DOS build keeps segment and offset in two registers.
inline FarPtr farp(uint16_t seg, uint16_t off) { return (FarPtr)seg * 0x10000u + off; }
inline uint16_t fpseg(FarPtr p) { return (uint16_t)(p >> 16); }
inline uint16_t fpoff(FarPtr p) { return (uint16_t)p; }

// The registers that an interrupt or a far call takes, and gives back as the
// BIOS or DOS left them. carry is the carry flag afterwards (0 or 1).
struct Regs {
    uint16_t ax, bx, cx, dx, si, di, bp, es;
    uint16_t carry;
};

inline uint8_t hibyte(uint16_t w) { return (uint8_t)(w >> 8); }
inline uint8_t lobyte(uint16_t w) { return (uint8_t)w; }
inline uint16_t word(uint8_t hi, uint8_t lo) { return (uint16_t)(hi << 8 | lo); }

// INT n with r; the display and console services make every BIOS and DOS call through it.
void intr(uint8_t n, Regs& r);
// Far call to fn with r: setbank (the VBE window function), getfont (the font read routines).
void farcall(FarPtr fn, Regs& r);
// The real-mode address of the system's own memory, for ES:DI, ES:SI and ES:DX; valid during the next call.
FarPtr farptr(const void* p);
// Port read: the retrace waits poll 0x3DA.
uint8_t inb(uint16_t port);
// Byte read of real-mode memory: the BIOS data area, the VGA BIOS font.
uint8_t peekb(FarPtr a);
// The two writes to display memory and the window function's call; on DOS
// they are inline (pc/dos/poke.h, below).
#ifndef BOOTSHOW_DOS
// Byte write to real-mode memory (window A): pset, putfont, spanfill.
void pokeb(FarPtr a, uint8_t v);
// n four-byte stores of v at a, a + 4, ... within one segment: spanfill. n = 0 stores nothing.
void poke4(FarPtr a, uint32_t v, uint16_t n);
// The VBE window function at fn for window A (BX = 0) with DX = position:
// setbank, where the window function is given. On DOS it is inline (pc/dos/poke.h).
void setwindow(FarPtr fn, uint16_t position);
#endif
// The machine holds its screen for good: closing, once its text stands. Never returns.
[[noreturn]] void hold();

}  // namespace bootshow

#ifdef BOOTSHOW_DOS
#include "pc/dos/poke.h"
#endif
