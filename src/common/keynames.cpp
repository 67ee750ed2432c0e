// The names of the extended keys and their scan codes, for the key script
// and for the window: apart from the rest of the script, because the window
// module links it without the machine.
#include <cstdint>

#include "common/keys.h"

namespace common {

struct NamedKey {
    const char* name;
    uint8_t scan;
};

static const NamedKey kNamedKeys[] = {
    {"F1", 0x3B},   {"F2", 0x3C},   {"F3", 0x3D},   {"F4", 0x3E},   {"F5", 0x3F},  {"F6", 0x40},
    {"F7", 0x41},   {"F8", 0x42},   {"F9", 0x43},   {"F10", 0x44},  {"F11", 0x85}, {"F12", 0x86},
    {"Up", 0x48},   {"Down", 0x50}, {"Left", 0x4B}, {"Right", 0x4D}, {"Home", 0x47}, {"End", 0x4F},
    {"PgUp", 0x49}, {"PgDn", 0x51}, {"Ins", 0x52},  {"Del", 0x53},
};

std::string extendedkey(const std::string& name) {
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) return std::string{'\0', char(k.scan)};
    return {};
}

}  // namespace common
