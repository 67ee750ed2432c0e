/*
 * Copies each changed picture and encodes only the last, when the run ends.
 */
#include "host/screenshot.h"

#include <cstring>

#include "host/png.h"

namespace host {

void Screenshot::picture(uint32_t, const vpc::Picture& pic) {
    // The first picture is copied even if marked unchanged.
    if (have_ && !pic.changed) return;
    std::memcpy(pixels_, pic.pixels, sizeof pixels_);
    std::memcpy(dac_, pic.dac, sizeof dac_);
    have_ = true;
}

bool Screenshot::finish(uint32_t, std::string& error) {
    // No picture counts as success.
    return !have_ || writepng(path_, vpc::Picture{pixels_, dac_}, error, scale_);
}

}  // namespace host
