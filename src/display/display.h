// Display and console services: the VESA mode, the bank-switched window and
// the two pages, the palette and the DAC, retrace timing and the keyboard.
#pragma once

#include <stdint.h>

#include "pc/pc.h"
#include "pc/vbe.h"

namespace bootshow {

// The active mode and the state of the window and the pages.
struct VideoState {
    ModeInfoBlock mode;     // as VBE 4F01h filled it
    uint16_t pitch;         // bytes per scan line
    uint16_t bankstep;      // window positions (granularity units) per 64 KB bank
    int16_t curbank = -1;   // bank mapped in the window; -1 before the first pixaddr
    uint32_t drawbase;      // byte offset of the draw page: 0 or YResolution x pitch
};
extern VideoState video;

// VESA mode selection and the BIOS video mode.
bool vesainit(uint16_t mode);  // false, after its message, when the adapter refuses the mode
int16_t getvmode();
int16_t setvmode(int16_t mode);

// Window, banks and pages.
void setbank(int16_t bank);
// setbank for the bank of a draw-page offset, noted in curbank; gives the
// offset back, so that pixaddr keeps it in a register across the call.
uint32_t mapbank(uint32_t offset);

// The address of pixel (x, y) of the draw page in window A, after moving the
// window to its bank; the window moves only when the bank changes. No
// clipping. Inline: every pixel of a line and every span asks it.
inline FarPtr pixaddr(int16_t x, int16_t y) {
    uint32_t offset = (uint32_t)(int32_t)y * video.pitch + (uint32_t)(int32_t)x + video.drawbase;
    int16_t bank = (int16_t)(uint16_t)(offset >> 16);
    // The first pixaddr always maps a bank: curbank starts at -1.
    if (bank != video.curbank) offset = mapbank(offset);
    return farp(video.mode.WinASegment, (uint16_t)offset);
}
int16_t setdrawpage(int16_t page);
int16_t showpage(int16_t page);

// Palette table and DAC: entries 0 to 8, three 6-bit levels each.
struct PaletteTable {
    uint8_t rgb[9][3];
};
extern PaletteTable palette;
extern int16_t swaprb;

void setpal(int16_t i, int16_t r, int16_t g, int16_t b);
void loadpal();
void setdacblock(const void* table, int16_t first, int16_t count);
void setdac(int16_t i, int16_t r, int16_t g, int16_t b);

// Retrace timing and the keyboard.
inline bool retracing() { return inb(0x3DA) & 0x08; }  // bit 3 of VGA input status 1
// Polls until a retrace begins; one in progress counts.
inline void untilretrace() {
    while (!retracing()) {
    }
}
// Polls until the display period: a retrace in progress is waited out.
inline void untildisplay() {
    while (retracing()) {
    }
}
void vsync();
void waitvsync(int16_t n);
// The next byte from the console (0 to 255), or 0 when none is waiting.
int16_t inkey();
void kbflush();
void waitkey();

}  // namespace bootshow
