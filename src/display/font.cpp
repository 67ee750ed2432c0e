// The font source. The DOS/V service hands out far pointers to its read
// routines; a machine without it (DOS emulators have none) answers with the
// carry set and ES:BX unchanged, so its answer is checked before a pointer
// is kept, and nothing is far-called that the service did not give.
#include "display/font.h"

#include "pc/rt.h"

namespace bootshow {

FontSource fontsource{};

// INT 15h AX = 5000h for one glyph size: the read routine, or 0 when refused.
static FarPtr fontservice(uint16_t bx, uint16_t dx) {
    Regs r{};
    r.ax = 0x5000;
    r.bx = bx;  // BH: 0 single-byte, 1 double-byte
    r.dx = dx;  // DH: width, DL: height
    r.bp = 0;
    intr(0x15, r);
    if (r.carry || hibyte(r.ax) != 0) return 0;
    return farp(r.es, r.bx);
}

// INT 10h AX = 1130h BH = 06h: the VGA BIOS 8 x 16 font in ES:BP, or 0.
static FarPtr biosfont() {
    Regs r{};
    r.ax = 0x1130;
    r.bx = 0x0600;
    intr(0x10, r);
    return farp(r.es, r.bp);
}

void fontinit() {
    fontsource.sbcs = fontservice(0x0000, 0x0810);
    fontsource.dbcs = fontservice(0x0100, 0x1010);
    fontsource.romfont = fontsource.sbcs ? 0 : biosfont();
    // Asked once: a refused service is not asked again at every glyph.
    fontsource.ready = 1;
}

// The glyph of a double-byte code that cannot be read: a hollow box.
static void hollowbox(GlyphBuffer& g) {
    for (int16_t row = 0; row < 16; row++) {
        uint16_t bits = row == 1 || row == 14 ? 0x7FFE : row > 1 && row < 14 ? 0x4002 : 0;
        g.bytes[2 * row] = hibyte(bits);
        g.bytes[2 * row + 1] = lobyte(bits);
    }
}

// A single-byte glyph copied out of the VGA BIOS font.
static void romglyph(uint16_t code, GlyphBuffer& g) {
    memset(g.bytes, 0, sizeof g.bytes);
    if (!fontsource.romfont) return;
    uint16_t seg = fpseg(fontsource.romfont);
    uint16_t off = (uint16_t)(fpoff(fontsource.romfont) + code * 16);
    for (uint16_t i = 0; i < 16; i++) g.bytes[i] = peekb(farp(seg, (uint16_t)(off + i)));
}

void getfont(uint16_t code, GlyphBuffer& buffer) {
    if (!fontsource.ready) fontinit();
    FarPtr routine = code < 0x100 ? fontsource.sbcs : fontsource.dbcs;
    if (!routine) {
        if (code < 0x100) romglyph(code, buffer);
        else hollowbox(buffer);
        return;
    }
    // Cleared first, so that a routine that fills nothing leaves an empty cell.
    memset(buffer.bytes, 0, sizeof buffer.bytes);
    Regs r{};
    r.cx = code;
    FarPtr at = farptr(buffer.bytes);
    r.es = fpseg(at);
    r.si = fpoff(at);
    farcall(routine, r);
}

}  // namespace bootshow
