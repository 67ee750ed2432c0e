// Recordings decoded by FFmpeg's libraries, as a player shows them: every
// frame in RGB at its time.
#pragma once

#include <string>
#include <vector>

#include "tests/recording.h"

struct VideoFrame {
    double time = 0;  // s from the start
    double length = 0;  // s it lasts, as the file says
    Rgb rgb;          // width x height colours, 0xRRGGBB
};

struct DecodedVideo {
    bool ok = false;
    std::string error;
    std::string codec;   // the decoder's name
    int width = 0, height = 0;
    double duration = -1;  // s, as the container states it; -1 when it does not
    std::vector<VideoFrame> frames;
    double end() const { return frames.empty() ? 0 : frames.back().time + frames.back().length; }
};
DecodedVideo decodevideo(const std::string& path);

// What an animated PNG's chunks say of its timing: the plays of acTL (0:
// for ever; -1 without it) and every frame's delay, num / den s, from fcTL.
struct ApngTiming {
    int plays = -1;
    std::vector<std::pair<uint32_t, uint32_t>> delays;
    bool numbered = true;  // the fcTL and fdAT chunks number 0, 1, 2, ... through the file, every CRC right
};
ApngTiming apngtiming(const std::string& path);

// The peak signal-to-noise ratio of b against a, over R, G and B, in dB (1000 when equal).
double psnr(const Rgb& a, const Rgb& b);

// A 640 x 480 picture with every pixel a square of scale x scale.
Rgb scaled(const Rgb& picture, int scale);
