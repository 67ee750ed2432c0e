// The font source: glyph bitmaps from the DOS/V font service, or from the
// VGA BIOS font where the service refuses.
#pragma once

#include <stdint.h>

#include "pc/pc.h"

namespace bootshow {

// A glyph: 8 x 16 one byte a row, 16 x 16 two bytes a row; bit 7 leftmost, a set bit is ink.
struct GlyphBuffer {
    uint8_t bytes[32];
};

// Where glyphs come from. The routine addresses are zero for a size the
// service refused; romfont is the VGA BIOS 8 x 16 font, asked for only
// when the single-byte routine is missing.
struct FontSource {
    FarPtr sbcs;     // read routine, 8 x 16
    FarPtr dbcs;     // read routine, 16 x 16
    FarPtr romfont;  // 256 glyphs of 16 bytes; zero when there is none
    int16_t ready;   // fontinit has run
};
extern FontSource fontsource;

void fontinit();
void getfont(uint16_t code, GlyphBuffer& buffer);

}  // namespace bootshow
