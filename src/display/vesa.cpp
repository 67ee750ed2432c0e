// VESA mode selection and the BIOS video mode.
#include "display/display.h"
#include "pc/rt.h"

namespace bootshow {

static VbeInfoBlock vbeinfo;

// ES:DI at a block of the system's own memory, for a VBE call that fills it.
static void pointat(Regs& r, const void* block) {
    FarPtr p = farptr(block);
    r.es = fpseg(p);
    r.di = fpoff(p);
}

bool vesainit(uint16_t mode) {
    Regs r{};
    r.ax = 0x4F00;
    pointat(r, &vbeinfo);
    intr(0x10, r);
    if (r.ax != kVbeOk) {
        errorf("VESA BIOS - Not found.\n");
        return false;
    }

    ModeInfoBlock& info = video.mode;
    r = Regs{};
    r.ax = 0x4F01;
    r.cx = mode;
    pointat(r, &info);
    intr(0x10, r);
    if (!(info.ModeAttributes & 1)) {
        errorf("VESA Mode [%04x] - Not available.\n", mode);
        return false;
    }
    if (info.WinSize != 64) {
        errorf("VESA Winsize [%d Kb] - .\n", (int16_t)info.WinSize);
        return false;
    }
    // The bank step must be a whole number of granules: 64, 32, 16, ... 1 KB.
    if (info.WinGranularity == 0 || 64 % info.WinGranularity != 0) {
        errorf("VESA Granularity [%d Kb] - .\n", (int16_t)info.WinGranularity);
        return false;
    }

    r = Regs{};
    r.ax = 0x4F02;
    r.bx = mode;
    intr(0x10, r);

    video.bankstep = (uint16_t)(64u / info.WinGranularity);
    video.pitch = info.BytesPerScanLine;
    return true;
}

int16_t getvmode() { return peekb(farp(0x0040, 0x0049)); }

int16_t setvmode(int16_t mode) {
    Regs r{};
    r.ax = (uint16_t)(mode & 0x7F);  // AH = 00h; bit 7 clear, so the BIOS clears the screen
    intr(0x10, r);
    return (int16_t)r.ax;
}

}  // namespace bootshow
