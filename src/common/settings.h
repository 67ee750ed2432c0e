// The settings that every host takes in the same words and checks the same
// way: the virtual adapter's profile, the refresh rate, a whole scale. A
// bad value is refused with one line that says why.
#pragma once

#include <cstdint>
#include <string>

#include "common/scaling.h"
#include "pc/virt/vpc.h"

namespace common {

// "vbe=off,winsize=32,...": the settings of the virtual adapter, over the ones in p.
bool parseprofile(const std::string& text, vpc::Profile& p, std::string& error);
// The display's refresh rate: "60", "59.94", "70.086" Hz (1 to 1000, to the millihertz).
bool parserefresh(const std::string& text, vpc::Refresh& rate, std::string& error);
// How long a recording's last picture is held after the run, in ms: "2",
// "0.5" seconds (0 to 60, to the millisecond).
constexpr uint32_t kMaxRecordHoldMs = 60000;
bool parserecordhold(const std::string& text, uint32_t& ms, std::string& error);
// A whole scale of the picture.
bool parsescale(const std::string& text, uint32_t& scale, std::string& error);
// --scale: "integer", "fit", or a whole scale N (1 to 16), which is the
// integer mode opening at N; scale is 0 for the words.
bool parsescalemode(const std::string& text, ScaleMode& mode, uint32_t& scale, std::string& error);
// The whole scale of recordings and screenshots, 1 to 8.
bool parserecordscale(const std::string& text, uint32_t& scale, std::string& error);

}  // namespace common
