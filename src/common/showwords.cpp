/*
 * Looks up each argument after the first with the show's own optionword, so the warnings follow
 * its matching, and returns them in argument order. A word without a match gets a hint that
 * whyignored builds from kOptionWords; a word longer than its match is reported as read in part.
 */
#include "common/showwords.h"

#include <cctype>
#include <cstring>

#include "common/lists.h"
#include "common/printable.h"
#include "control/main.h"

namespace common {

namespace {

// Why a word that carries no option of the show is ignored: the digits its
// letter takes, or the show's words.
std::string whyignored(const std::string& w) {
    std::vector<std::string> digits, words;
    // A word too short to have a letter gets 0, which finds no digits, so the hint lists all the
    // option words.
    char letter = w.size() >= 2 ? char(std::toupper(static_cast<unsigned char>(w[1]))) : 0;
    for (int16_t i = 0; i < bootshow::kOptionWordCount; i++) {
        const char* name = bootshow::kOptionWords[i].name;
        words.push_back(name);
        // Only names with a character after the letter count, so "/K3" is answered with the digits
        // listed for K.
        if (name[1] == letter && name[2]) digits.push_back(name + 2);
    }
    if (!digits.empty()) return std::string("/") + letter + " takes " + alternatives(digits);
    return commalist(words);
}

}  // namespace

std::vector<std::string> ignoredwords(const std::vector<std::string>& system) {
    std::vector<std::string> warnings;
    for (size_t i = 1; i < system.size(); i++) {
        const std::string& w = system[i];
        const bootshow::OptionWord* word = bootshow::optionword(w.c_str());
        std::string shown = printable(w);
        shown.insert(0, 1, '\'').push_back('\'');
        if (!word)
            warnings.push_back(shown + " is no option of the show (" + whyignored(w) + "): ignored");
        else if (w.size() > std::strlen(word->name))
            warnings.push_back(shown + " is read as " + printable(w.substr(0, std::strlen(word->name))) +
                               " alone: one option a word");
    }
    return warnings;
}

}  // namespace common
