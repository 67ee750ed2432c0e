// The palette table of the show's nine colours, and the DAC.
#include "display/display.h"

namespace bootshow {

// Keeps nine colours in a table and sends them to the DAC through INT 10h; setpal changes only the
// table, so loadpal must follow it.
PaletteTable palette{};
int16_t swaprb = 0;

void setpal(int16_t i, int16_t r, int16_t g, int16_t b) {
    uint8_t* e = palette.rgb[i];
    e[0] = (uint8_t)(swaprb ? b : r);
    e[1] = (uint8_t)g;
    e[2] = (uint8_t)(swaprb ? r : b);
}

void loadpal() {
    // A retrace already under way is waited out, so the closing poll ends on a later one.
    untildisplay();
    setdacblock(&palette, 0, 9);
    untilretrace();
}

void setdacblock(const void* table, int16_t first, int16_t count) {
    FarPtr p = farptr(table);
    Regs r{};
    r.ax = 0x1012;
    r.bx = (uint16_t)first;
    r.cx = (uint16_t)count;
    r.es = fpseg(p);
    r.dx = fpoff(p);
    intr(0x10, r);
}

void setdac(int16_t i, int16_t r, int16_t g, int16_t b) {
    Regs regs{};
    regs.ax = 0x1010;
    regs.bx = (uint16_t)i;
    // The BIOS takes red in DH.
    regs.dx = word((uint8_t)r, 0);
    regs.cx = word((uint8_t)g, (uint8_t)b);
    intr(0x10, regs);
}

}  // namespace bootshow
