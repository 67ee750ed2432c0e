// The show's option words and the scan of the command line for them.
#include "control/main.h"

namespace bootshow {

// Matches each argument by its second character in either case, plus a digit where the table has
// one, and stores the row's value through its member pointer.
static char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

const OptionWord kOptionWords[] = {
    {"/B", &Options::swaprb, 1}, {"/K1", &Options::leave, 1}, {"/K2", &Options::leave, 2},
    {"/P", &Options::author, 1}, {"/W", &Options::start, 1},
};
const int16_t kOptionWordCount = sizeof kOptionWords / sizeof kOptionWords[0];

const OptionWord* optionword(const char* a) {
    // Ruling out an empty a[1] keeps the a[2] read below inside the string.
    if (a[0] == 0 || a[1] == 0) return nullptr;
    for (int16_t i = 0; i < kOptionWordCount; i++) {
        const char* name = kOptionWords[i].name;
        if (upper(a[1]) == name[1] && (name[2] == 0 || a[2] == name[2])) return &kOptionWords[i];
    }
    return nullptr;
}

Options scanoptions(int argc, char** argv) {
    Options o;
    // Unmatched arguments are skipped and the last match wins: /K1 /K2 leaves 2.
    for (int i = 1; i < argc; i++)
        if (const OptionWord* w = optionword(argv[i])) o.*w->field = w->value;
    return o;
}

}  // namespace bootshow
