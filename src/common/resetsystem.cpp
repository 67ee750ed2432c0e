/*
 * Assigns value-initialised objects to the show's global structs, zeroes its scalars and clears
 * the whole of passbuf, so that nothing of an earlier run survives in them.
 */
#include "common/resetsystem.h"

#include <cstring>

#include "author/author.h"
#include "display/display.h"
#include "display/font.h"
#include "raster/raster.h"
#include "show/show.h"

namespace common {

void resetsystem() {
    using namespace bootshow;
    video = VideoState{};
    palette = PaletteTable{};
    swaprb = 0;
    cursor = 0;
    fontsource = FontSource{};
    emblemstate = EmblemState{};
    std::memset(passbuf, 0, sizeof passbuf);
}

}  // namespace common
