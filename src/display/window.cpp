// The bank-switched window and the two pages. pixaddr is the one way to a pixel.
#include "display/display.h"

namespace bootshow {

VideoState video{};

void setbank(int16_t bank) {
    uint16_t position = (uint16_t)((uint32_t)(uint16_t)bank * video.bankstep);  // low 16 bits of bank x bankstep
    FarPtr fn = video.mode.WinFuncPtr;
    if (fn) {
        setwindow(fn, position);
        return;
    }
    // An adapter without a window function takes the same call through INT 10h.
    Regs r{};
    r.ax = 0x4F05;
    r.bx = 0x0000;  // set the position of window A
    r.dx = position;
    intr(0x10, r);
}

uint32_t mapbank(uint32_t offset) {
    int16_t bank = (int16_t)(uint16_t)(offset >> 16);
    setbank(bank);
    video.curbank = bank;
    return offset;
}

int16_t setdrawpage(int16_t page) {
    video.drawbase = page == 0 ? 0 : (uint32_t)video.mode.YResolution * video.pitch;
    return page;
}

int16_t showpage(int16_t page) {
    Regs r{};
    r.ax = 0x4F07;
    r.bx = 0x0000;  // set display start
    r.cx = 0;
    r.dx = page != 0 ? video.mode.YResolution : 0;
    untildisplay();
    intr(0x10, r);  // during the display period: it takes effect at the next retrace
    untilretrace();
    return (int16_t)r.ax;
}

}  // namespace bootshow
