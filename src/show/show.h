// The start-up show: the emblem, the palette fade and the banner.
#pragma once

#include <stdint.h>

namespace bootshow {

// The emblem's phases (multiples of 1/64, held exactly) and switch flags.
struct EmblemState {
    int16_t midon = 0;
    int16_t inneron = 0;
    int16_t crosson = 0;
    int16_t coreon = 0;
    int16_t emblemdone = 0;
    int16_t framecount = 0;
    float outerphase = -0.234375f;
    float midphase = -0.234375f;
    float innerphase = -0.234375f;
    float corephase = -0.234375f;
    float hphase = -0.234375f;
    float ringphase = 0.015625f;
    float arcphase = -0.234375f;
};
extern EmblemState emblemstate;

void emblem();
void fadepal();
void banner();

// The fade parameter's next value: s + 0.02, rounded to single precision.
float fadenext(float s);

}  // namespace bootshow
