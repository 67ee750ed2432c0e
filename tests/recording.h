// Pictures as a viewer sees them, for the tests of the window and the
// recordings: PNG frames and GIF frames decoded to RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virt/vpc.h"

// 640 x 480 colours, 0xRRGGBB.
using Rgb = std::vector<uint32_t>;

Rgb torgb(const uint8_t* pixels, const uint8_t* dac);

// A PNG as it is stored: size, format, palette and (for 8-bit indexed) the indices.
struct IndexedPng {
    int width = 0, height = 0, depth = 0, colortype = 0, palettesize = 0;
    uint8_t palette[256][3] = {};
    std::vector<uint8_t> pixels;
};
bool readindexedpng(const std::string& path, IndexedPng& img);
// A 640 x 480 8-bit indexed PNG as colours; empty when it cannot be read.
Rgb readpngrgb(const std::string& path);

// The frames a --frames folder holds, by retrace number.
struct NumberedFrame {
    uint32_t retrace;
    Rgb rgb;
};
std::vector<NumberedFrame> readframes(const std::string& dir);

struct GifFrame {
    uint32_t start = 0, delay = 0;  // centiseconds
    bool localmap = false;
    int left = 0, top = 0, width = 0, height = 0;  // the rectangle it carries
    Rgb canvas;                     // the whole picture after this frame
};
struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;             // carries the NETSCAPE2.0 loop extension
    std::vector<GifFrame> frames;
    uint32_t total() const { return frames.empty() ? 0 : frames.back().start + frames.back().delay; }
};
// DGifSlurp and the frames composed as a player shows them.
DecodedGif decodegif(const std::string& path);

// bootshow in the background: `exec bootshow args` through the shell, with
// the environment settings given ("NAME=value"; WAYLAND_DISPLAY unset),
// its stderr to errfile, in the folder cwd when one is given.
class Program {
public:
    Program(const std::vector<std::string>& env, const std::string& args, const std::string& errfile,
            const std::string& cwd = "");
    ~Program();
    // Its exit status (128 + the signal that ended it), or -1 when it has not ended within the time.
    int wait(double seconds);
    bool running() { return wait(0) == -1; }
    void signal(int sig);
    int pid() const { return pid_; }
    // The CPU time it has had, in seconds: a headless run's virtual time goes
    // as fast as the CPU takes it, so on a loaded machine it is the clock to wait by.
    double cpuseconds();
    // Waits until it has had this much CPU time, or has ended, within a bound of real time.
    void runfor(double cpu, double bound = 60);

private:
    int pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// A fresh, empty folder for one test.
std::string scratchdir(const std::string& name);
