// mkuefiimg: BOOTSHOW-UEFI.IMG at build time: a disk whose master boot
// record holds one partition, an EFI System Partition from 1 MB on, with
// the FAT file system that the build made (mkfs.fat, mtools) in it.
//
//   mkuefiimg OUT.IMG ESP.IMG
#include <cstdio>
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkuefiimg OUT.IMG ESP.IMG\n");
        return 64;
    }
    std::FILE* in = std::fopen(argv[2], "rb");
    std::string esp;
    if (in) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) esp.append(buf, n);
        std::fclose(in);
    }
    if (!in || esp.empty() || esp.size() % kSector) {
        std::fprintf(stderr, "mkuefiimg: cannot read %s as whole sectors\n", argv[2]);
        return 66;
    }
    unsigned char mbr[kSector] = {};
    putdword(mbr + 440, 0x48534251);  // the disk's signature: "QBSH"
    unsigned char* entry = mbr + 446;
    // CHS fields at their largest: firmware goes by the LBA fields.
    const unsigned char chs[3] = {0xFE, 0xFF, 0xFF};
    std::memcpy(entry + 1, chs, 3);
    entry[4] = kEfiSystemPartition;
    std::memcpy(entry + 5, chs, 3);
    putdword(entry + 8, kFirstSector);
    putdword(entry + 12, uint32_t(esp.size() / kSector));
    mbr[510] = 0x55, mbr[511] = 0xAA;

    std::string disk(size_t(kFirstSector) * kSector, '\0');
    std::memcpy(&disk[0], mbr, sizeof mbr);
    disk += esp;
    std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(disk.data(), disk.size(), 1, f) == 1;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "mkuefiimg: cannot write %s\n", argv[1]);
        return 74;
    }
    return 0;
}
