#include "host/headless.h"

#include "host/signals.h"

namespace host {

void HeadlessHost::scanned(uint32_t n, const vpc::Picture& pic) {
    endifsignalled();  // virtual retraces come thousands a second: Ctrl-C is seen at once
    if (pic.pixels)
        for (Output* out : outputs_) out->picture(n, pic);
}

}  // namespace host
