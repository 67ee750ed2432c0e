// The glyph tables that tools/mkglyphs writes from GNU Unifont at build time.
#pragma once

#include <stdint.h>

namespace vpc {

// 8 x 16 glyphs, one byte a row, for every single-byte code; sbcshas tells
// the codes with a character (ASCII and the half-width katakana).
extern const bool sbcshas[256];
extern const uint8_t sbcsbitmaps[256][16];

// 16 x 16 glyphs, two bytes a row, of the double-byte codes that have one,
// in ascending code order.
extern const uint16_t dbcscount;
extern const uint16_t dbcscodes[];
extern const uint8_t dbcsbitmaps[][32];

}  // namespace vpc
