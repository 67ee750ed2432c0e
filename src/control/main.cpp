// The program's entry: the run sequence (the option scan is in options.cpp).
#include "control/main.h"

#include "author/author.h"
#include "display/display.h"
#include "raster/raster.h"
#include "raster/text.h"
#include "show/show.h"

namespace bootshow {

static const uint8_t startpalette[9][3] = {
    {0, 0, 0}, {63, 63, 63}, {60, 15, 15}, {60, 30, 30}, {48, 48, 48},
    {54, 54, 54}, {0, 0, 0}, {15, 15, 15}, {60, 15, 15},
};

static void startscreen() {
    showpage(0);
    setdrawpage(0);
    setdac(1, 63, 63, 63);
    putstr(228, 232, "Hit space key to start.", -1, 1);
    waitkey();
}

int main(int argc, char** argv) {
    Options o = scanoptions(argc, argv);
    swaprb = o.swaprb;
    int16_t saved = getvmode();
    if (!vesainit(kVesaMode)) return kStatusRefused;
    gcls(0);
    if (o.start) startscreen();
    for (int16_t i = 0; i < 9; i++) setpal(i, startpalette[i][0], startpalette[i][1], startpalette[i][2]);
    loadpal();
    emblem();
    waitvsync(20);
    fadepal();
    waitvsync(30);
    banner();
    if (o.leave == 2) return kStatusBanner;  // mode 0x101 and the banner stay on the screen
    if (o.leave == 0) {
        waitkey();
        if (o.author && authorpass()) closing();
    }
    return setvmode(saved);
}

}  // namespace bootshow
