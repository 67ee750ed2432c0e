// Placeholder until the show lands: one frame, no fade, no banner.
#include "show/show.h"
#include "display/display.h"

namespace bootshow {
EmblemState emblemstate{};
void emblem() { showpage(1); showpage(0); }
void fadepal() {}
void banner() {}
}  // namespace bootshow
