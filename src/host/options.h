// The Linux program's own options, the ones that begin with "--" (and -h).
// All other arguments go to the system's option scan unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/keys.h"
#include "host/record.h"
#include "host/window.h"
#include "pc/virt/vpc.h"

namespace host {

struct HostOptions {
    bool help = false, version = false;
    bool headless = false, fullscreen = false;
    bool exitatend = false;  // the window closes as the show ends, after /K2 too
    bool quietscreen = false;  // no messages over the window's picture
    std::string frames, record, screenshot;
    RecordFormat recordformat = RecordFormat::gif;
    uint32_t recordscale = 1;  // for the recording and the screenshot
    bool loop = false;         // the GIF or animated PNG plays for ever
    int32_t recordhold = -1;   // ms the recording's last picture is held after the run; -1: as the end was
    std::string keyscript;
    std::vector<common::KeyEvent> keys;
    vpc::Profile adapter;
    vpc::Refresh refresh = vpc::hertz(60);
    uint32_t scale = 0;  // 0: the largest that fits the desktop
    common::ScaleMode scalemode = common::ScaleMode::automatic;
    Vsync vsync = Vsync::automatic;
    std::vector<std::string> system;  // the arguments for the system, argv[0] first
};

// Parses argv: "--name=value" or "--name value" for an option that takes a
// value, "-h" for --help. False with a one-line error (the first fault on
// the line) when an option or value is bad, unless --help is asked for too.
bool parseoptions(int argc, char** argv, HostOptions& o, std::string& error);
// --record's format for path's extension (in either case), the GIF for a
// name without one; false, with a one-line error naming the formats there
// are, for any other extension.
bool recordformat(const std::string& path, RecordFormat& format, std::string& error);
// --screenshot writes a PNG: true for a path whose extension is .png (in
// either case) or that has none; else false, with a one-line error.
bool screenshotformat(const std::string& path, std::string& error);
const char* helptext();
// The program's version and the build's settings.
std::string versiontext(const char* version);

}  // namespace host
