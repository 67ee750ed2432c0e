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
    int16_t swaprb = 0;  // red and blue swapped in the whole palette (display's swaprb)
    int16_t leave = 0;   // 1: restore the mode straight after the banner; 2: end there, kStatusBanner
    int16_t author = 0;  // the author sequence after the final key
    int16_t start = 0;   // a start screen before the show
};

// The show's option words. An argument carries at most one, in its second
// character, in either case (the first is not examined, so /B, -B and xB
// serve alike), and for some letters the digit after it; the rest of the
// argument is ignored. The words that set one field exclude each other:
// the last on the line wins.
struct OptionWord {
    const char* name;         // "/K1": the letter (upper case), then its digit if it takes one
    int16_t Options::*field;  // what the word sets
    int16_t value;
};
extern const OptionWord kOptionWords[];
extern const int16_t kOptionWordCount;

// The option word that argument a carries; null when it carries none.
const OptionWord* optionword(const char* a);
// Reads argv[1] to argv[argc - 1].
Options scanoptions(int argc, char** argv);
int main(int argc, char** argv);

// The system's globals at their start values, as a fresh load of the
// program has them: a shell that runs the program again in the same process
// (the tests, the boot splash when Plymouth shows it again) calls it before
// each run, after vpc::reset.
void resetsystem();

}  // namespace bootshow
