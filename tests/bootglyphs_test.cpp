// The boot image's glyph tables (tools/mkglyphs --image) against the
// virtual PC's: the same glyph for every code, so that the font service of
// the image's resident layer draws what the virtual PC draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/virt/vpc.h"

namespace {

std::string imagetables() {
    std::string bin = BOOTSHOW_BIN;
    std::ifstream in(bin.substr(0, bin.rfind('/')) + "/boot/GLYPHS.BIN", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t wordat(const std::string& t, size_t at) { return uint16_t(uint8_t(t[at]) | uint8_t(t[at + 1]) << 8); }

}  // namespace

TEST(BootGlyphs, TheImageTablesHoldTheVirtualPCsGlyphForEveryCode) {
    std::string t = imagetables();
    ASSERT_GT(t.size(), 4098u) << "GLYPHS.BIN is missing or short";
    for (uint16_t code = 0; code < 256; code++) {
        uint8_t want[16];
        vpc::sbcsglyph(code, want);
        EXPECT_EQ(0, std::memcmp(t.data() + 16 * code, want, 16)) << "single-byte code " << code;
    }
    uint16_t count = wordat(t, 4096);
    size_t bitmaps = (4098 + 2u * count + 15) / 16 * 16;
    ASSERT_EQ(t.size(), bitmaps + 32u * count);
    std::string listed(0x10000, '\0');
    for (uint16_t i = 0; i < count; i++) {
        uint16_t code = wordat(t, 4098 + 2u * i);
        if (i) {
            ASSERT_LT(wordat(t, 4098 + 2u * (i - 1)), code) << "the codes must ascend for the search";
        }
        uint8_t want[32];
        vpc::dbcsglyph(code, want);
        EXPECT_EQ(0, std::memcmp(t.data() + bitmaps + 32u * i, want, 32)) << "double-byte code " << code;
        listed[code] = 1;
    }
    // A code that is not listed draws the hollow box, on the virtual PC too.
    uint8_t box[32];
    vpc::dbcsglyph(0x0000, box);
    for (uint32_t code = 0; code <= 0xFFFF; code++) {
        if (listed[code]) continue;
        uint8_t g[32];
        vpc::dbcsglyph(uint16_t(code), g);
        ASSERT_EQ(0, std::memcmp(g, box, 32)) << "double-byte code " << code << " has a glyph the image lacks";
    }
}
