#include "common/settings.h"

#include <cstdlib>

namespace common {

static bool number(const std::string& text, uint32_t lo, uint32_t hi, uint32_t& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = uint32_t(v);
    return true;
}

static bool onoff(const std::string& text, bool& out) {
    if (text == "on") return out = true, true;
    if (text == "off") return out = false, true;
    return false;
}

bool parseprofile(const std::string& text, vpc::Profile& p, std::string& error) {
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        uint32_t n = 0;
        bool ok = eq != std::string::npos;
        if (!ok) {
        } else if (key == "vbe") ok = onoff(value, p.vbe);
        else if (key == "mode101") ok = onoff(value, p.mode101);
        else if (key == "winfunc") ok = onoff(value, p.winfunc);
        else if (key == "dosv") ok = onoff(value, p.dosv);
        else if (key == "winsize") ok = number(value, 0, 65535, n) && (p.winsize = uint16_t(n), true);
        else if (key == "granularity") ok = number(value, 0, 65535, n) && (p.granularity = uint16_t(n), true);
        else if (key == "vram") ok = number(value, 640, 16384, n) && (p.vramkb = n, true);
        else {
            error = "--adapter: unknown setting '" + key + "' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)";
            return false;
        }
        if (!ok) {
            error = "--adapter: bad setting '" + item + "'";
            return false;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

bool parserefresh(const std::string& text, uint32_t& hz, std::string& error) {
    if (number(text, 1, 1000, hz)) return true;
    error = "--refresh: '" + text + "' is not a rate from 1 to 1000 Hz";
    return false;
}

bool parsescale(const std::string& text, uint32_t& scale, std::string& error) {
    if (number(text, 1, 16, scale)) return true;
    error = "--scale: '" + text + "' is not a factor from 1 to 16";
    return false;
}

}  // namespace common
