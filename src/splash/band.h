// The band at the bottom of the picture where the splash speaks for
// Plymouth: its messages, and the prompt of a question or a password with
// what has been typed so far, in the show's own glyphs (the DOS/V font).
// It knows nothing of Plymouth: the plugin fills a Band and draws it over
// the show's picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace splash {

constexpr int kPictureWidth = 640, kPictureHeight = 480;

struct Band {
    enum class Ask { nothing, password, question };
    std::vector<std::string> messages;  // UTF-8, as Plymouth gives them, oldest first
    Ask ask = Ask::nothing;
    std::string prompt;                 // UTF-8, as Plymouth gives it
    int bullets = 0;                    // password: the characters typed so far
    std::string answer;                 // question: the text typed so far
    bool capslock = false;              // the sign shows while a prompt waits
};

// The rows at the bottom of the picture that the band covers: 0 when it has nothing to say.
int bandheight(const Band& band);

// Draws the band over the bottom rows of rgb, a kPictureWidth x
// kPictureHeight picture of 0xAARRGGBB pixels.
void drawband(const Band& band, uint32_t* rgb);

// The next character of UTF-8 text at i, which moves past it; U+FFFD for
// a byte that starts none.
uint32_t nextchar(const std::string& text, size_t& i);

// Characters that fit on one line of the band: the width of text in cells of 8 pixels.
constexpr int kBandColumns = 78;
// The bullets that fit on the entry line beside the Caps Lock sign; beyond
// it, the line gives their count in figures.
constexpr int kBulletsShown = 32;

}  // namespace splash
