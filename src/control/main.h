// The program's entry: the option scan and the run sequence.
#pragma once

#include <stdint.h>

namespace bootshow {

// The program's own exit statuses beside 0, the show ended and the text
// mode restored (the hosts add theirs in common/status.h).
constexpr int16_t kStatusRefused = 1;  // the display adapter was refused: vesainit said why
constexpr int16_t kStatusBanner = 2;   // /K2: the show ended with the banner left on the screen

// What the command line asks for.
struct Options {
    int16_t leave = 0;   // 1: restore the mode straight after the banner; 2: end there, kStatusBanner
    int16_t author = 0;  // the author sequence after the final key
    int16_t start = 0;   // a start screen before the show
};

// Reads argv[1] to argv[argc - 1]; option B sets swaprb.
Options scanoptions(int argc, char** argv);
int main(int argc, char** argv);

}  // namespace bootshow
