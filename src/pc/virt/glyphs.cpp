// The glyphs of the DOS/V font service and of the VGA BIOS font, looked up
// in the tables generated from GNU Unifont.
#include <cstring>

#include "pc/virt/glyphtables.h"
#include "pc/virt/vpc.h"

namespace vpc {

bool sbcsglyph(uint16_t code, uint8_t out[16]) {
    if (code >= 256 || !sbcshas[code]) {
        std::memset(out, 0, 16);  // control codes and codes without a character: an empty cell
        return false;
    }
    std::memcpy(out, sbcsbitmaps[code], 16);
    return true;
}

// The glyph of a double-byte code without a character: a hollow box one
// pixel inside the cell, so that a missing character is seen, not skipped.
static void hollowbox(uint8_t out[32]) {
    std::memset(out, 0, 32);
    for (int row = 1; row < 15; row++) out[2 * row] = 0x40, out[2 * row + 1] = 0x02;
    out[2] = out[28] = 0x7F, out[3] = out[29] = 0xFE;
}

void dbcsglyph(uint16_t code, uint8_t out[32]) {
    uint16_t lo = 0, hi = dbcscount;
    while (lo < hi) {
        uint16_t mid = uint16_t((lo + hi) / 2);
        if (dbcscodes[mid] < code) lo = uint16_t(mid + 1);
        else hi = mid;
    }
    if (lo < dbcscount && dbcscodes[lo] == code) std::memcpy(out, dbcsbitmaps[lo], 32);
    else hollowbox(out);
}

}  // namespace vpc
