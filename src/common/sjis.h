// Typed characters as the DOS console hands them out: ASCII as itself,
// anything else as Shift-JIS (CP932), from a table made at build time
// (tools/mksjis) with the mapping the glyph tables come from.
#pragma once

#include <stdint.h>

#include <string>

namespace common {

// The bytes of one Unicode character: one or two, or none when CP932 has no code for it.
std::string sjisbytes(uint32_t ch);

// The table tools/mksjis writes: the characters from U+0080 up that CP932
// encodes, in ascending order, and their codes (below 0x100: one byte).
extern const uint16_t sjiscount;
extern const uint16_t sjischars[];
extern const uint16_t sjiscodes[];

}  // namespace common
