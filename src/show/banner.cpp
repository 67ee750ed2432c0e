// The banner, typed character by character in colour 6 on the emblem's page.
// Each line is split at the screen's centre column: the left piece ends on
// column 319, the right one starts at 321, and column 320 is never drawn.
#include "display/display.h"
#include "raster/text.h"
#include "show/show.h"

namespace bootshow {

struct BannerPiece {
    int16_t x, y;
    const char* text;
};

static const BannerPiece upperlines[] = {
    {224, 116, " Quarn Opera"}, {321, 116, "ting System "},
    {296, 132, "Ver"},          {321, 132, "1.0"},
    {264, 148, "for ALL"},      {321, 148, " KARNOS"},
};

static const BannerPiece lowerlines[] = {
    {240, 334, " Copyright"}, {321, 334, " (C) 1997 "},
    {240, 350, "Hollow Pea"}, {321, 350, "k Research"},
};

static void typepieces(const BannerPiece* p, int16_t n) {
    for (int16_t i = 0; i < n; i++) typestr(p[i].x, p[i].y, p[i].text, 6, 2);
}

void banner() {
    typepieces(upperlines, sizeof upperlines / sizeof upperlines[0]);
    waitvsync(4);
    typepieces(lowerlines, sizeof lowerlines / sizeof lowerlines[0]);
}

}  // namespace bootshow
