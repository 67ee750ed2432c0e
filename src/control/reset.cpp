// The system's globals at their start values.
#include "author/author.h"
#include "control/main.h"
#include "display/display.h"
#include "display/font.h"
#include "pc/rt.h"
#include "raster/raster.h"
#include "show/show.h"

namespace bootshow {

void resetsystem() {
    video = VideoState{};
    palette = PaletteTable{};
    swaprb = 0;
    cursor = 0;
    fontsource = FontSource{};
    emblemstate = EmblemState{};
    memset(passbuf, 0, sizeof passbuf);
}

}  // namespace bootshow
