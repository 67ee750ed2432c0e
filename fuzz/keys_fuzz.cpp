// libFuzzer target: the key script's parser, on any bytes. A script is
// either refused with one line that names a character of it and sends the
// terminal no control, or gives events in the order of their retraces, none
// past the last one a script may name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/keys.h"
#include "common/printable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<common::KeyEvent> events;
    std::string error;
    if (!common::parsekeys(script, events, error)) {
        const std::string head = "key script, character ";
        if (error.rfind(head, 0) != 0 || error.find('\n') != std::string::npos || common::printable(error) != error)
            std::abort();
        size_t at = std::strtoul(error.c_str() + head.size(), nullptr, 10);
        if (at < 1 || at > script.size() + 1) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    for (size_t i = 0; i < events.size(); i++)
        if ((i > 0 && events[i].retrace < events[i - 1].retrace) || events[i].retrace > common::kLastScriptRetrace)
            std::abort();
    // Every event takes at least its "N:" from the script.
    if (events.size() * 2 > script.size()) std::abort();
    return 0;
}
