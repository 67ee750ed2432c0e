// The rule of a command tail that a file carries for the show (the floppy's
// settings sector, the UEFI application's BOOTSHOW.CFG): what a DOS command
// line holds after its space, at most 125 characters from 0x20 to 0x7E.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <string>

namespace common {

constexpr size_t kTailChars = 125;

// Empty when text keeps the rule; else why not, about `what` ("the line"):
// "the line has 126 characters; at most 125 fit", "the line holds the byte
// 0x09 at 4; only 0x20 to 0x7E fit" (the place counted from 1).
inline std::string tailfault(const std::string& text, const char* what) {
    char why[96] = "";
    if (text.size() > kTailChars) {
        std::snprintf(why, sizeof why, "%s has %u characters; at most %u fit", what, unsigned(text.size()),
                      unsigned(kTailChars));
        return why;
    }
    for (size_t i = 0; i < text.size(); i++) {
        uint8_t c = uint8_t(text[i]);
        if (c < 0x20 || c > 0x7E) {
            std::snprintf(why, sizeof why, "%s holds the byte 0x%02X at %u; only 0x20 to 0x7E fit", what, c,
                          unsigned(i + 1));
            return why;
        }
    }
    return why;
}

}  // namespace common
