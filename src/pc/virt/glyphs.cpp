// Placeholder glyph tables until the Unifont tables are generated: every
// single-byte code is an empty cell, every double-byte code a hollow box.
#include <cstring>

#include "pc/virt/vpc.h"

namespace vpc {

bool sbcsglyph(uint16_t code, uint8_t out[16]) {
    std::memset(out, 0, 16);
    return code >= 0x20 && code < 0x7F;
}

void dbcsglyph(uint16_t, uint8_t out[32]) {
    std::memset(out, 0, 32);
    for (int row = 1; row < 15; row++) out[2 * row] = 0x40, out[2 * row + 1] = 0x02;
    out[2] = out[28] = 0x7F, out[3] = out[29] = 0xFE;
}

}  // namespace vpc
