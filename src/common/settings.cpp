/*
 * Turns the text of host options into checked values by one convention: each parser stores its
 * result and returns true, or returns false with one line in error that names the option and
 * quotes the input through printable. number does the strict digit and range check beneath them,
 * thousandths builds fixed-point fractions on it, and the kSettings table drives the adapter's
 * comma-separated list.
 */
#include "common/settings.h"

#include <cstdlib>

#include "common/printable.h"

namespace common {

// A whole number in decimal digits, leading zeros and all ("0060" is 60).
static bool number(const std::string& text, uint32_t lo, uint32_t hi, uint32_t& out) {
    // strtoul alone would accept signs, leading spaces and trailing text, so anything but digits
    // is refused first. out is written only on success.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    size_t first = text.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : text.substr(first);
    // Nine digits always fit 32 bits, so strtoul cannot overflow. Leading zeros are gone by now
    // and do not count.
    if (digits.size() > 9) return false;
    unsigned long v = std::strtoul(digits.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = uint32_t(v);
    return true;
}

static bool onoff(const std::string& text, bool& out) {
    if (text == "on") return out = true, true;
    if (text == "off") return out = false, true;
    return false;
}

namespace {

// The adapter's settings, and what each one takes.
struct Setting {
    const char* key;
    // A null flag marks a size, checked against lo and hi; with a flag set, lo and hi are not
    // read.
    bool vpc::Profile::*flag;      // an on/off setting, or
    uint32_t lo, hi;               // a size in KB from lo to hi
};

const Setting kSettings[] = {
    {"vbe", &vpc::Profile::vbe, 0, 0},
    {"mode101", &vpc::Profile::mode101, 0, 0},
    {"winfunc", &vpc::Profile::winfunc, 0, 0},
    {"dosv", &vpc::Profile::dosv, 0, 0},
    {"winsize", nullptr, 0, 65535},
    {"granularity", nullptr, 0, 65535},
    {"vram", nullptr, 640, 16384},
};

bool apply(const Setting& s, const std::string& value, vpc::Profile& p) {
    if (s.flag) return onoff(value, p.*s.flag);
    uint32_t n = 0;
    if (!number(value, s.lo, s.hi, n)) return false;
    std::string key = s.key;
    // The sizes have different types, so they are stored by key instead of through a member
    // pointer. The last branch takes every other size key: a new size row in kSettings needs its
    // own branch here. The table's limit of 65535 keeps the 16-bit casts exact.
    if (key == "winsize") p.winsize = uint16_t(n);
    else if (key == "granularity") p.granularity = uint16_t(n);
    else p.vramkb = n;
    return true;
}

std::string accepted(const Setting& s) {
    if (s.flag) return std::string(s.key) + " is on or off";
    return std::string(s.key) + " is from " + std::to_string(s.lo) + " to " + std::to_string(s.hi) + " KB";
}

}  // namespace

bool parseprofile(const std::string& text, vpc::Profile& p, std::string& error) {
    size_t at = 0;
    // The test is <= so that an empty text, or the empty item after a trailing comma, is still
    // looked up and refused as an unknown setting.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        const Setting* setting = nullptr;
        for (const Setting& s : kSettings)
            if (key == s.key) setting = &s;
        if (!setting) {
            error = "--adapter: unknown setting '" + printable(key) + "' (vbe, mode101, winfunc, dosv, winsize, granularity, vram)";
            return false;
        }
        // Items go into p as they are read: a repeated key takes its last value, and after a
        // refusal p keeps the items before the bad one.
        if (eq == std::string::npos || !apply(*setting, value, p)) {
            error = "--adapter: bad setting '" + printable(item) + "': " + accepted(*setting);
            return false;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

// A decimal number with at most three decimals ("59.94", "2", "0.5") in
// thousandths, at most hi thousandths.
static bool thousandths(const std::string& text, uint32_t hi, uint32_t& out) {
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot), decimals = dot == std::string::npos ? "" : text.substr(dot + 1);
    while (decimals.size() > 3 && decimals.back() == '0') decimals.pop_back();
    uint32_t units = 0, parts = 0;
    // The decimals are padded to three digits before they are read: "59.94" gives 59 and "940", so
    // 59940. A dot needs digits on both sides, so "5." and ".5" are refused.
    bool ok = number(whole, 0, hi / 1000, units) &&
              (dot == std::string::npos || (!decimals.empty() && decimals.size() <= 3 && number(decimals + std::string(3 - decimals.size(), '0'), 0, 999, parts)));
    // The whole part alone can pass while the sum does not: with hi 60000, "60.5" passes number as
    // 60 but makes 60500.
    if (!ok || units * 1000 + parts > hi) return false;
    out = units * 1000 + parts;
    return true;
}

bool parserefresh(const std::string& text, vpc::Refresh& rate, std::string& error) {
    uint32_t millihertz = 0;
    // thousandths checks only the upper limit, so the lower one, 1 Hz, is checked here.
    if (thousandths(text, 1000000, millihertz) && millihertz >= 1000) {
        rate = vpc::Refresh{millihertz};
        return true;
    }
    error = "--refresh: '" + printable(text) + "' is not a rate from 1 to 1000 Hz with at most three decimals (such as 60 or 59.94)";
    return false;
}

bool parserecordhold(const std::string& text, uint32_t& ms, std::string& error) {
    if (thousandths(text, kMaxRecordHoldMs, ms)) return true;
    error = "--record-hold: '" + printable(text) + "' is not a time from 0 to " + std::to_string(kMaxRecordHoldMs / 1000) +
            " seconds with at most three decimals (such as 2 or 0.5)";
    return false;
}

bool parsescale(const std::string& text, uint32_t& scale, std::string& error) {
    if (number(text, 1, 16, scale)) return true;
    error = "--scale: '" + printable(text) + "' is not a factor from 1 to 16";
    return false;
}

bool parsescalemode(const std::string& text, ScaleMode& mode, uint32_t& scale, std::string& error) {
    if (text == "integer" || text == "fit") {
        mode = text == "fit" ? ScaleMode::fit : ScaleMode::integer;
        scale = 0;
        return true;
    }
    // The words set scale to 0 to tell them from a factor: "integer" gives the integer mode with
    // 0, "3" the same mode with 3.
    if (number(text, 1, 16, scale)) return mode = ScaleMode::integer, true;
    error = "--scale: '" + printable(text) + "' is not integer, fit or a factor from 1 to 16";
    return false;
}

bool parserecordscale(const std::string& text, uint32_t& scale, std::string& error) {
    if (number(text, 1, 8, scale)) return true;
    error = "--record-scale: '" + printable(text) + "' is not a factor from 1 to 8";
    return false;
}

}  // namespace common
