// SHA-256, small and freestanding: the author entry is checked against a
// salted digest of the password, so the password's text is never stored.
// Every word is a uint32_t; nothing depends on the width of int.
#pragma once

#include <stdint.h>

namespace bootshow {

struct Sha256 {
    uint32_t h[8];       // the hash state
    uint8_t block[64];   // the block being filled
    uint16_t fill;       // bytes in block
    uint32_t lenlo;      // message length in bytes: low and high word
    uint32_t lenhi;
};

void sha256begin(Sha256& s);
void sha256add(Sha256& s, const uint8_t* data, uint16_t len);
// Pads the message and gives its digest; s must be begun again before reuse.
void sha256end(Sha256& s, uint8_t digest[32]);

}  // namespace bootshow
