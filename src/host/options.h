// The Linux program's own options, the ones that begin with "--". All other
// arguments go to the system's option scan unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/keys.h"
#include "host/window.h"
#include "pc/virt/vpc.h"

namespace host {

constexpr int kStatusUsage = 64;      // a bad option or value
constexpr int kStatusCantCreate = 73; // an output file cannot be created
constexpr int kStatusIoError = 74;    // an output could not be written whole

struct HostOptions {
    bool help = false, version = false;
    bool headless = false, fullscreen = false;
    std::string frames, record, screenshot;
    std::string keyscript;
    std::vector<common::KeyEvent> keys;
    vpc::Profile adapter;
    vpc::Refresh refresh = vpc::hertz(60);
    uint32_t scale = 0;  // 0: the largest that fits the desktop
    Vsync vsync = Vsync::automatic;
    std::vector<std::string> system;  // the arguments for the system, argv[0] first
};

// Parses argv. False with a one-line error when an option or value is bad.
bool parseoptions(int argc, char** argv, HostOptions& o, std::string& error);
const char* helptext();

}  // namespace host
