// Retrace timing and the keyboard: busy polls, as on the real machine.
#include "display/display.h"

namespace bootshow {

void vsync() {
    untilretrace();
    untildisplay();
}

void waitvsync(int16_t n) {
    for (; n > 0; n--) vsync();
}

int16_t inkey() {
    Regs r{};
    r.ax = 0x0600;  // direct console input: no echo, no wait, no Ctrl-C check
    r.dx = 0x00FF;
    intr(0x21, r);
    return lobyte(r.ax);
}

void kbflush() {
    Regs r{};
    r.ax = 0x0C00;  // flush the buffer; AL = 0 names no input function
    intr(0x21, r);
}

void waitkey() {
    kbflush();
    while (inkey() == 0) {
    }
}

}  // namespace bootshow
