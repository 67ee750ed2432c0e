// The VESA BIOS Extension as the PC's BIOS gives it: the two records that
// its calls fill, byte for byte, and the one mode the show uses. The display
// layer reads them, the virtual PC's BIOS writes them, and the boot layer and
// the DOS test tools read them back.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace bootshow {

// 640 x 480 in 256 colours, the show's mode.
constexpr uint16_t kVesaMode = 0x0101;

// AX after a VBE call (4Fxxh) that the BIOS supports and that succeeded.
constexpr uint16_t kVbeOk = 0x004F;

#pragma pack(push, 1)
// The VBE mode information block (4F01h), byte for byte as the BIOS fills it.
struct ModeInfoBlock {
    uint16_t ModeAttributes;     // +0  bit 0: mode supported by the hardware
    uint8_t WinAAttributes;      // +2
    uint8_t WinBAttributes;      // +3
    uint16_t WinGranularity;     // +4  KB
    uint16_t WinSize;            // +6  KB
    uint16_t WinASegment;        // +8
    uint16_t WinBSegment;        // +10
    uint32_t WinFuncPtr;         // +12 offset in the low word, segment in the high word
    uint16_t BytesPerScanLine;   // +16
    uint16_t XResolution;        // +18
    uint16_t YResolution;        // +20
    uint8_t XCharSize;           // +22
    uint8_t YCharSize;           // +23
    uint8_t NumberOfPlanes;      // +24
    uint8_t BitsPerPixel;        // +25
    uint8_t NumberOfBanks;       // +26
    uint8_t MemoryModel;         // +27 4: packed pixel
    uint8_t BankSize;            // +28
    uint8_t NumberOfImagePages;  // +29
    uint8_t Reserved;            // +30
    uint8_t rest[225];           // +31 later VBE fields, not read
};

// The VBE controller information block (4F00h) as VBE 1.x fills it.
struct VbeInfoBlock {
    char VbeSignature[4];   // +0  "VESA"
    uint16_t VbeVersion;    // +4  0x0200 for 2.0
    uint32_t OemStringPtr;  // +6
    uint32_t Capabilities;  // +10
    uint32_t VideoModePtr;  // +14 word list ending in 0xFFFF
    uint16_t TotalMemory;   // +18 in 64 KB units
    uint8_t rest[236];      // +20
};

// What a VBE 2.0 BIOS fills when the caller signs the block "VBE2": the
// block above and 256 bytes of the OEM's strings.
struct Vbe2InfoBlock {
    VbeInfoBlock info;
    uint8_t oemdata[256];
};
#pragma pack(pop)

static_assert(sizeof(ModeInfoBlock) == 256, "ModeInfoBlock is 256 bytes");
static_assert(offsetof(ModeInfoBlock, WinAAttributes) == 2, "");
static_assert(offsetof(ModeInfoBlock, WinGranularity) == 4, "");
static_assert(offsetof(ModeInfoBlock, WinSize) == 6, "");
static_assert(offsetof(ModeInfoBlock, WinASegment) == 8, "");
static_assert(offsetof(ModeInfoBlock, WinFuncPtr) == 12, "");
static_assert(offsetof(ModeInfoBlock, BytesPerScanLine) == 16, "");
static_assert(offsetof(ModeInfoBlock, XResolution) == 18, "");
static_assert(offsetof(ModeInfoBlock, YResolution) == 20, "");
static_assert(offsetof(ModeInfoBlock, XCharSize) == 22, "");
static_assert(offsetof(ModeInfoBlock, NumberOfBanks) == 26, "");
static_assert(offsetof(ModeInfoBlock, MemoryModel) == 27, "");
static_assert(offsetof(ModeInfoBlock, NumberOfImagePages) == 29, "");
static_assert(offsetof(ModeInfoBlock, Reserved) == 30, "");
static_assert(sizeof(VbeInfoBlock) == 256, "VbeInfoBlock is 256 bytes");
static_assert(offsetof(VbeInfoBlock, VbeVersion) == 4, "");
static_assert(offsetof(VbeInfoBlock, OemStringPtr) == 6, "");
static_assert(offsetof(VbeInfoBlock, VideoModePtr) == 14, "");
static_assert(offsetof(VbeInfoBlock, TotalMemory) == 18, "");
static_assert(sizeof(Vbe2InfoBlock) == 512, "a VBE 2.0 BIOS fills 512 bytes");

}  // namespace bootshow
