// The PNG pictures of the Linux program: 8-bit indexed, the DAC as palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/virt/vpc.h"

namespace host {

// An 8-bit indexed PNG of a picture: 640 x 480, the bytes as palette
// indices, a 256-entry palette from the DAC, each level v as (v << 2) | (v >> 4).
// At a scale above 1 every pixel is a square of scale x scale pixels.
bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error, uint32_t scale = 1);
// A picture as a PNG's image data before compression: each row after its
// filter byte (none). The frames writer copies a picture straight into this.
constexpr size_t kPngRowBytes = vpc::kWidth + 1;
constexpr size_t kPngRowsBytes = kPngRowBytes * vpc::kHeight;
void layrows(const uint8_t* pixels, uint8_t* rows);
// How a frame's image data is compressed: zlib's level, strategy and memory
// level. bench/frames_bench measures the candidates.
struct PngCompression {
    int level, strategy, memlevel;
};
extern const PngCompression kFrameCompression;
// The PNG of laid-out rows and a DAC into f, compressed so: the frames
// writer's files (and the benchmark's). zlib and libpng take their memory
// from a block of the calling thread's own, used again for every picture.
bool encodepng(std::FILE* f, const uint8_t* rows, const uint8_t* dac, const PngCompression& c);

}  // namespace host
