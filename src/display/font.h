// The font source: glyph bitmaps from the DOS/V font service.
#pragma once

#include <stdint.h>

namespace bootshow {

// A glyph: 8 x 16 one byte a row, 16 x 16 two bytes a row; bit 7 leftmost, a set bit is ink.
struct GlyphBuffer {
    uint8_t bytes[32];
};

void fontinit();
void getfont(uint16_t code, GlyphBuffer& buffer);

}  // namespace bootshow
