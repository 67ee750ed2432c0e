// Placeholder until glyphs and text land: draws nothing.
#include "raster/text.h"

namespace bootshow {
bool sjislead(uint8_t) { return false; }
void putfont(int16_t, int16_t, uint16_t, int16_t, int16_t) {}
void putstr(int16_t, int16_t, const char*, int16_t, int16_t) {}
void typestr(int16_t, int16_t, const char*, int16_t, int16_t) {}
}  // namespace bootshow
