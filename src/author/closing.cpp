// The closing quotation: typed on a cleared screen, then held for good.
#include "author/author.h"
#include "display/display.h"
#include "pc/pc.h"
#include "raster/raster.h"
#include "raster/text.h"

namespace bootshow {

// 60 + 107 characters x 2 + 2 x 30 = 334 retrace periods before the hold.
void closing() {
    gcls(0);
    waitvsync(60);
    typestr(176, 200, " Go to, let us go down, and there confound", 1, 2);
    waitvsync(30);
    typestr(176, 216, "their language, that they may not understand", 1, 2);
    waitvsync(30);
    typestr(176, 232, "one another's speech.", 1, 2);
    hold();  // reads no keys and draws nothing more
}

}  // namespace bootshow
