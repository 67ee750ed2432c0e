// Glyphs and text on the draw page. putfont writes through the window
// cursor that it shares with spanfill, pixel by pixel, and asks pixaddr
// for the bank again only where the cursor's 16-bit offset wraps.
#include "raster/text.h"

#include "display/display.h"
#include "display/font.h"
#include "raster/raster.h"

namespace bootshow {

// Byte classes of Shift-JIS: 1 for a lead byte (81h-9Fh, E0h-FCh).
static const uint8_t leadbytes[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 10
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 50
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 70
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 80
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // A0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // B0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // C0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // D0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // E0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,  // F0
};

bool sjislead(uint8_t c) { return leadbytes[c] != 0; }

// The cursor n bytes on, in the same segment: the offset wraps at 64 KB.
static FarPtr cursorplus(FarPtr at, uint16_t n) { return farp(fpseg(at), (uint16_t)(fpoff(at) + n)); }

void putfont(int16_t x, int16_t y, uint16_t code, int16_t bg, int16_t fg) {
    GlyphBuffer glyph;
    getfont(code, glyph);
    cursor = pixaddr(x, y);
    int16_t w = code < 0x100 ? 8 : 16;
    uint16_t top = w == 8 ? 0x80 : 0x8000;
    uint16_t rowstep = (uint16_t)(video.pitch - w);
    uint8_t ink = lobyte((uint16_t)fg), paper = lobyte((uint16_t)bg);
    for (int16_t i = 0; i < 16; i++) {
        uint16_t bits = w == 8 ? glyph.bytes[i] : word(glyph.bytes[2 * i], glyph.bytes[2 * i + 1]);
        for (int16_t j = 0; j < w; j++) {
            if (bits & top) pokeb(cursor, ink);
            else if (bg != -1) pokeb(cursor, paper);
            bits = (uint16_t)(bits << 1);
            cursor = cursorplus(cursor, 1);
            // Wrapped into the next bank: map it; offset 0 already addresses the next pixel there.
            if (fpoff(cursor) == 0) pixaddr((int16_t)(x + j + 1), (int16_t)(y + i));
        }
        cursor = cursorplus(cursor, rowstep);
        // Not past rowstep: the step wrapped past 64 KB, or the row ended at offset 0.
        if (fpoff(cursor) <= rowstep) pixaddr(x, (int16_t)(y + i + 1));
    }
}

void putstr(int16_t x, int16_t y, const char* str, int16_t bg, int16_t fg) {
    const uint8_t* s = (const uint8_t*)str;
    while (uint8_t c = *s) {
        if (sjislead(c)) {
            uint8_t trail = s[1];
            putfont(x, y, word(c, trail), bg, fg);
            // A lead byte just before the terminator takes it as its trail byte, and the string ends there.
            if (trail == 0) return;
            s += 2;
            x = (int16_t)(x + 16);
        } else {
            putfont(x, y, c, bg, fg);
            s += 1;
            x = (int16_t)(x + 8);
        }
    }
}

void typestr(int16_t x, int16_t y, const char* str, int16_t fg, int16_t delay) {
    for (const uint8_t* s = (const uint8_t*)str; *s; s++) {
        putfont(x, y, *s, 0, fg);
        x = (int16_t)(x + 8);
        waitvsync(delay);
    }
}

}  // namespace bootshow
