// The author sequence: the prompt with its password line, and the closing quotation.
#pragma once

#include <stdint.h>

namespace bootshow {

// The entry as typed: the kept characters from index 0, zero-terminated by Enter.
extern uint8_t passbuf[10];

// The prompt dialogue and the password line; 1 when the entry is the author password, else 0.
int16_t authorpass();
// 1 when the zero-terminated text equals the author password byte for byte, else 0.
int16_t passmatch(const uint8_t* text);
// The quotation, typed on a cleared screen, then held for good.
[[noreturn]] void closing();

}  // namespace bootshow
