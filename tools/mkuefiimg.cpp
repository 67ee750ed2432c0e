// mkuefiimg: the frame of BOOTSHOW-UEFI.IMG at build time: a disk of the
// given size whose master boot record holds one partition, an EFI System
// Partition from 1 MB to the end. The build then makes its FAT file system
// (mkfs.fat --offset) and copies the application in (mtools).
//
//   mkuefiimg OUT.IMG MEGABYTES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kFirstSector = 2048;  // 1 MB: where partitions begin, aligned for any flash memory
constexpr uint8_t kEfiSystemPartition = 0xEF;

void putdword(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (megabytes < 2 || megabytes > 2048) {
        std::fprintf(stderr, "usage: mkuefiimg OUT.IMG MEGABYTES (2 to 2048)\n");
        return 64;
    }
    uint32_t sectors = uint32_t(megabytes) * (1024 * 1024 / kSector);
    unsigned char mbr[kSector] = {};
    putdword(mbr + 440, 0x48534251);  // the disk's signature: "QBSH"
    unsigned char* entry = mbr + 446;
    // CHS fields at their largest: firmware goes by the LBA fields.
    const unsigned char chs[3] = {0xFE, 0xFF, 0xFF};
    std::memcpy(entry + 1, chs, 3);
    entry[4] = kEfiSystemPartition;
    std::memcpy(entry + 5, chs, 3);
    putdword(entry + 8, kFirstSector);
    putdword(entry + 12, sectors - kFirstSector);
    mbr[510] = 0x55, mbr[511] = 0xAA;

    std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(mbr, sizeof mbr, 1, f) == 1 && std::fseek(f, long(sectors) * kSector - 1, SEEK_SET) == 0 &&
              std::fputc(0, f) == 0;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "mkuefiimg: cannot write %s\n", argv[1]);
        return 74;
    }
    return 0;
}
