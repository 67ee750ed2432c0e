// The author prompt: a short dialogue, then a password line that shows one
// asterisk per kept character and never the character itself.
#include "author/author.h"
#include "author/sha256.h"
#include "authordigest.h"
#include "display/display.h"
#include "pc/rt.h"
#include "raster/raster.h"
#include "raster/text.h"

namespace bootshow {

uint8_t passbuf[10];

static const int16_t left = 236;      // every line starts here
static const int16_t inputrow = 232;  // the line being typed; older ones move up by 16
static const int16_t entryx = 276;    // the first entry cell, right after "pass:"
static const int16_t maxentry = 8;    // characters kept

// The cursor is a space glyph: ink 0 on colour 1 shows the block, ink 1 on colour 0 clears it.
static void cursoron(int16_t x) { putfont(x, inputrow, ' ', 1, 0); }
static void cursoroff(int16_t x) { putfont(x, inputrow, ' ', 0, 1); }

static int16_t entrycell(int16_t n) { return (int16_t)(entryx + 8 * n); }

// Blinks the block after the first line until a key comes; the key itself is used for nothing.
static void blinkuntilkey() {
    const int16_t x = (int16_t)(left + 14 * 8);  // right after "attach cd 01 /"
    while (inkey() == 0) {
        cursoron(x);
        waitvsync(8);
        cursoroff(x);
        waitvsync(8);
    }
}

// The lines move up by being drawn again one row higher; each typestr paints
// its cells' background, so the longer second line covers the first on row 216.
static void dialogue() {
    gcls(0);
    typestr(left, inputrow, "attach cd 01 /", 1, 1);
    kbflush();
    blinkuntilkey();
    typestr(left, inputrow, "              ", 0, 0);
    typestr(left, (int16_t)(inputrow - 16), "attach cd 01 /", 1, 0);
    typestr(left, inputrow, "enter author password", 1, 1);
    waitvsync(30);
    typestr(left, (int16_t)(inputrow - 32), "attach cd 01 /", 1, 0);
    typestr(left, (int16_t)(inputrow - 16), "enter author password", 1, 0);
    typestr(left, inputrow, "                     ", 0, 0);
    typestr(left, inputrow, "pass:", 1, 1);
}

// One step per retrace period: blink, read one key into passbuf[n], act on it.
// Ends with Enter, passbuf zero-terminated after the n kept characters.
static void entryline() {
    int16_t n = 0;
    uint16_t blink = 0;  // wraps at 65536, a multiple of 16, so the blink keeps its beat
    kbflush();
    for (;;) {
        if (blink % 16 == 0)
            cursoron(entrycell(n));
        else if (blink % 8 == 0)
            cursoroff(entrycell(n));
        waitvsync(1);
        blink = (uint16_t)(blink + 1);
        uint8_t k = lobyte((uint16_t)inkey());
        passbuf[n] = k;
        if (k == 0) continue;
        if (sjislead(k)) inkey();  // the trail byte goes with its lead byte, if it is already there
        if (k >= 0x20 && k <= 0x7F && n < maxentry) {
            putfont(entrycell(n), inputrow, '*', 0, 1);
            n++;
            continue;
        }
        if (k == '\r') break;
        if (k == '\b') {
            passbuf[n] = 0;
            cursoroff(entrycell(n));
            if (n > 0) n--;
        }
        // Any other byte stays in passbuf[n] until the next read overwrites it.
    }
    cursoroff(entrycell(n));
    passbuf[n] = 0;
}

int16_t authorpass() {
    dialogue();
    entryline();
    return passmatch(passbuf);
}

// The salt makes every build's digest its own; hashing the salt and the
// text's exact bytes, length included, answers as a byte-for-byte comparison does.
int16_t passmatch(const uint8_t* text) {
    uint16_t len = 0;
    while (text[len] != 0) len++;
    Sha256 s;
    sha256begin(s);
    sha256add(s, (const uint8_t*)authorsalt, (uint16_t)(sizeof authorsalt - 1));
    sha256add(s, text, len);
    uint8_t digest[32];
    sha256end(s, digest);
    uint8_t differ = 0;
    for (uint16_t i = 0; i < 32; i++) differ = (uint8_t)(differ | (digest[i] ^ authordigest[i]));
    return differ == 0 ? 1 : 0;
}

}  // namespace bootshow
