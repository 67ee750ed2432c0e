// The palette fade from the emblem's colours to the banner's: three phases,
// one DAC upload a frame. Entries 0 and 1 are never touched.
#include "display/display.h"
#include "pc/rt.h"
#include "show/show.h"

namespace bootshow {

// The differences and products are exact in double for a single-precision s.
static int16_t part(double factor, float s) { return (int16_t)(factor * (double)s); }
static int16_t rest(double factor, float s) { return (int16_t)(factor * (1.0 - (double)s)); }

// The emblem's squares grow dark, the grey and the red of the H turn to
// the banner's red and its white.
static void fadeone(float s) {
    int16_t a = (int16_t)(rest(40, s) + 20);
    setpal(2, a, (int16_t)(a / 4), (int16_t)(a / 4));
    int16_t b = (int16_t)(rest(15, s) + 15);
    setpal(3, 60, b, b);
    int16_t k = part(24, s);
    setpal(4, (int16_t)(k / 2 + 48), (int16_t)(48 - k), (int16_t)(48 - k));
    int16_t d = part(30, s);
    setpal(5, (int16_t)(d / 5 + 54), (int16_t)(54 - d), (int16_t)(54 - d));
    int16_t e = part(60, s);
    setpal(6, e, (int16_t)(e / 4), (int16_t)(e / 4));
    int16_t g = (int16_t)(part(45, s) + 15);
    setpal(7, g, (int16_t)(g / 2), (int16_t)(g / 2));
    int16_t h = part(48, s);
    setpal(8, (int16_t)(h / 16 + 60), (int16_t)(h + 15), (int16_t)(h + 15));
}

// Entries 6 and 8 keep their last values.
static void fadetwo(float s) {
    int16_t a = rest(20, s);
    setpal(2, a, (int16_t)(a / 4), (int16_t)(a / 4));
    int16_t b = (int16_t)(rest(40, s) + 20);
    setpal(3, b, (int16_t)(b / 4), (int16_t)(b / 4));
    int16_t k = rest(9, s);
    setpal(4, 60, (int16_t)(k + 15), (int16_t)(k + 15));
    setpal(5, 60, (int16_t)(k + 15), (int16_t)(k + 15));
    int16_t g = part(33, s);
    setpal(7, (int16_t)(g / 11 + 60), (int16_t)(g + 30), (int16_t)(g + 30));
}

// Entries 2, 6, 7 and 8 keep their values.
static void fadethree(float s) {
    int16_t a = rest(20, s);
    setpal(3, a, (int16_t)(a / 4), (int16_t)(a / 4));
    int16_t b = rest(60, s);
    setpal(4, b, (int16_t)(b / 4), (int16_t)(b / 4));
    setpal(5, b, (int16_t)(b / 4), (int16_t)(b / 4));
}

// The step 0.02 is a double; the sum is rounded to single precision every
// time (through memory, so that the x87 keeps no excess bits). That gives
// 51 values from 0 to 1 - 3 x 2^-23; a double sum would stop after 50.
float fadenext(float s) { return tofloat((double)s + 0.02); }

void fadepal() {
    for (int16_t phase = 1; phase <= 3; phase++) {
        for (float s = 0.0f; !(s > 1.0f); s = fadenext(s)) {
            if (phase == 1) fadeone(s);
            else if (phase == 2) fadetwo(s);
            else fadethree(s);
            loadpal();
        }
    }
}

}  // namespace bootshow
