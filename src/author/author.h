// The author sequence: the prompt with its password line, and the closing quotation.
#pragma once

#include <stdint.h>

namespace bootshow {

extern uint8_t passbuf[10];

int16_t authorpass();
[[noreturn]] void closing();

}  // namespace bootshow
