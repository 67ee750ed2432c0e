// mkbootimg: puts BOOTSHOW.IMG together at build time.
//
//   mkbootimg OUT.IMG BOOTSECT.BIN RESIDENT.BIN PROGRAM.COM GLYPHS.BIN
//
// The pieces follow each other from LBA 2 (src/boot/layout.h); the boot
// sector learns how many sectors to load and their check word, the FAT12
// parameter block how many sectors are reserved; the settings sector gets
// the layout, the program's and the glyph tables' check words and the
// default settings (an empty command tail, the font service on, the pace
// measured at start).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "src/boot/layout.h"

namespace {

bool readfile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkbootimg: cannot read %s\n", path);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint16_t sectors(const std::string& bytes) { return uint16_t((bytes.size() + boot::kSectorBytes - 1) / boot::kSectorBytes); }

void putword(std::string& image, size_t at, uint16_t v) {
    image[at] = char(v & 0xFF);
    image[at + 1] = char(v >> 8);
}

int fault(const char* what) {
    std::fprintf(stderr, "mkbootimg: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: mkbootimg OUT.IMG BOOTSECT.BIN RESIDENT.BIN PROGRAM.COM GLYPHS.BIN\n");
        return 64;
    }
    std::string bootsect, resident, program, glyphs;
    if (!readfile(argv[2], bootsect) || !readfile(argv[3], resident) || !readfile(argv[4], program) ||
        !readfile(argv[5], glyphs))
        return 1;
    if (bootsect.size() != boot::kSectorBytes || uint8_t(bootsect[510]) != 0x55 || uint8_t(bootsect[511]) != 0xAA)
        return fault("the boot sector is not 512 bytes ending in 55 AA");
    if (resident.size() > 0x7700 - boot::kResidentOff) return fault("the resident layer is too large");
    if (program.empty() || program.size() > 0xFF00) return fault("the program does not fit a .COM");

    boot::Settings s{};
    std::memcpy(s.magic, boot::kSettingsMagic, sizeof s.magic);
    s.version = boot::kSettingsVersion;
    s.residentsectors = sectors(resident);
    s.programlba = uint16_t(2 + s.residentsectors);
    s.programbytes = uint16_t(program.size());
    s.glyphlba = uint16_t(s.programlba + sectors(program));
    s.glyphsectors = sectors(glyphs);
    s.glyphbytes = uint32_t(glyphs.size());
    s.fontservice = 1;
    s.tail[0] = '\r';
    uint32_t reserved = uint32_t(s.glyphlba) + s.glyphsectors;
    // Two FATs of 9 sectors and a root directory of 14 behind the reserved
    // sectors, and room for at least one cluster.
    if (reserved + 2 * 9 + 14 + 1 > boot::kImageSectors) return fault("the pieces do not fit a 1.44 MB floppy");

    std::string image(boot::kImageBytes, '\0');
    image.replace(0, bootsect.size(), bootsect);
    putword(image, 14, uint16_t(reserved));  // the parameter block's reserved sectors
    putword(image, boot::kBootLoadCountAt, uint16_t(1 + s.residentsectors));
    image.replace(2 * boot::kSectorBytes, resident.size(), resident);
    image.replace(size_t(s.programlba) * boot::kSectorBytes, program.size(), program);
    image.replace(size_t(s.glyphlba) * boot::kSectorBytes, glyphs.size(), glyphs);
    auto checkword = [&](uint16_t lba, uint16_t count) {
        return boot::checkword(reinterpret_cast<const uint8_t*>(image.data()) + size_t(lba) * boot::kSectorBytes, count);
    };
    uint16_t layersum = checkword(2, s.residentsectors);
    s.programsum = checkword(s.programlba, sectors(program));
    s.glyphsum = checkword(s.glyphlba, s.glyphsectors);
    // Zeros sum to 0: a check word of 0 could not tell them from the piece.
    if (layersum == 0 || s.programsum == 0 || s.glyphsum == 0)
        return fault("a piece's check word is 0 (pad it by a byte)");
    putword(image, boot::kBootLayerSumAt, layersum);
    image.replace(boot::kSectorBytes, sizeof s, reinterpret_cast<const char*>(&s), sizeof s);
    for (uint32_t fat = 0; fat < 2; fat++) {
        size_t at = size_t(reserved + 9 * fat) * boot::kSectorBytes;
        image[at] = char(0xF0), image[at + 1] = char(0xFF), image[at + 2] = char(0xFF);
    }
    size_t root = size_t(reserved + 18) * boot::kSectorBytes;
    image.replace(root, 11, "BOOTSHOW   ");
    image[root + 11] = 0x08;  // the volume label

    // Written beside the target and renamed, so that a failed run leaves no half an image behind.
    std::string part = std::string(argv[1]) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mkbootimg: cannot write %s\n", part.c_str());
        return 1;
    }
    bool whole = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (std::fclose(f) != 0 || !whole || std::rename(part.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "mkbootimg: cannot write %s\n", argv[1]);
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
