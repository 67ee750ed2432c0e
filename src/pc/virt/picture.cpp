// The colours of the DAC and the comparison of pictures, for every output.
#include <cstring>

#include "pc/virt/vpc.h"

namespace vpc {

void dacrgb(const uint8_t* dac, const char* order, uint8_t* out) {
    for (int i = 0; i < 256; i++, dac += 3)
        for (const char* c = order; *c; c++) {
            switch (*c) {
                case 'R': *out++ = dacto8(dac[0]); break;
                case 'G': *out++ = dacto8(dac[1]); break;
                case 'B': *out++ = dacto8(dac[2]); break;
                case 'A': *out++ = 255; break;
                default: *out++ = 0; break;
            }
        }
}

// Eight bytes a step where the C library's memcmp goes byte by byte (the
// page's); elsewhere its memcmp, which is faster still.
static bool samebytes(const uint8_t* a, const uint8_t* b, size_t n) {
#ifdef __EMSCRIPTEN__
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

static bool samepixels(const uint8_t* kept, size_t stride, const uint8_t* pixels) {
    if (stride == kWidth) return samebytes(kept, pixels, kPageBytes);
    for (int y = 0; y < kHeight; y++, kept += stride, pixels += kWidth)
        if (!samebytes(kept, pixels, kWidth)) return false;
    return true;
}

Difference difference(const Picture& pic, const uint8_t* pixels, const uint8_t* dac, size_t stride) {
    if (!pic.changed) return Difference{false, false};
    return Difference{!samepixels(pixels, stride, pic.pixels), !samebytes(dac, pic.dac, 768)};
}

}  // namespace vpc
