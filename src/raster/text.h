// Glyphs and text on the draw page.
#pragma once

#include <stdint.h>

namespace bootshow {

bool sjislead(uint8_t c);
void putfont(int16_t x, int16_t y, uint16_t code, int16_t bg, int16_t fg);
void putstr(int16_t x, int16_t y, const char* str, int16_t bg, int16_t fg);
void typestr(int16_t x, int16_t y, const char* str, int16_t fg, int16_t delay);

}  // namespace bootshow
