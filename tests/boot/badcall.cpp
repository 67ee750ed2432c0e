// BADCALL.COM: asks DOS for its version (INT 21h AH = 30h), a call that the
// boot image's resident layer does not give; it must halt the machine with
// its message rather than answer.
#include "pc/dos/dos.h"
#include "pc/rt.h"

int dos::appmain(int, char**) {
    bootshow::Regs r{};
    r.ax = 0x3000;
    bootshow::intr(0x21, r);
    bootshow::errorf("INT 21h AH = 30h came back with AX = %04x\n", r.ax);
    return 0;
}
