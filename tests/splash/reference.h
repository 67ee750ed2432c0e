// The pictures the splash must show, as the Linux program's headless run
// makes them: the system on the virtual PC in virtual time, with a key
// script, every picture in mode 0x101 kept with its retrace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace splashtest {

using Rgb = std::vector<uint32_t>;  // 640 x 480, 0xRRGGBB

struct Numbered {
    uint32_t retrace;
    Rgb rgb;
};

// The pictures of a run with these option words and key script, in order,
// each one that differs from the one before.
std::vector<Numbered> reference(const std::vector<std::string>& options, const std::string& keys);

// The last of pictures shown by retrace n (the first when none is).
const Rgb& shownat(const std::vector<Numbered>& pictures, uint32_t n);

}  // namespace splashtest
