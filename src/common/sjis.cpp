/*
 * Encodes one character by a binary search in the ascending sjischars; the index found there picks
 * the code from sjiscodes, so both tables must stay in step.
 */
#include "common/sjis.h"

namespace common {

std::string sjisbytes(uint32_t ch) {
    if (ch < 0x80) return std::string(1, char(ch));
    if (ch > 0xFFFF) return {};
    uint16_t lo = 0, hi = sjiscount;
    while (lo < hi) {
        uint16_t mid = uint16_t((lo + hi) / 2);
        if (sjischars[mid] < ch) lo = uint16_t(mid + 1);
        else hi = mid;
    }
    // The search stops at the first entry not below ch, which may be a different character.
    if (lo == sjiscount || sjischars[lo] != ch) return {};
    uint16_t code = sjiscodes[lo];
    if (code < 0x100) return std::string(1, char(code));
    return std::string{char(code >> 8), char(code & 0xFF)};
}

}  // namespace common
