// Placeholder until the author sequence lands.
#include "author/author.h"
#include "pc/pc.h"

namespace bootshow {
uint8_t passbuf[10];
int16_t authorpass() { return 0; }
void closing() { hold(); }
}  // namespace bootshow
