// What the boot image, its resident layer and the host tools agree on: the
// image's sectors, the settings sector, the state record that the resident
// keeps in low memory and the test record it leaves at 1 MB.
//
// The image (512-byte sectors, 18 a track, 2 heads, 80 cylinders):
//   LBA 0        the boot sector, with a FAT12 parameter block that counts
//                everything up to the glyph tables as reserved sectors, so
//                that the rest is an empty FAT12 file system; behind its
//                code the sectors it loads and their check word
//   LBA 1        the settings sector (Settings)
//   LBA 2 ...    the resident layer, BOOTSHOW.COM, the glyph tables
//
// Memory while the program runs (real-mode segments):
//   0000:0000    the interrupt table: INT 01h (the retrace trap), 08h (the
//                PIT's clock), 10h (counts mode sets), 15h, 20h, 21h are the
//                layer's
//   0050:0000    the settings sector, then the resident layer (0050:0200),
//                whose state record lies at 0050:0210 (linear 0x710)
//   1000:0000    the glyph tables, when the font service is on
//   PSP          the program segment: PSP:0100 the program; it reaches up
//                to the end of conventional memory (INT 12h)
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace boot {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kImageBytes = 1474560;
constexpr uint16_t kImageSectors = 2880;

constexpr uint16_t kResidentSeg = 0x0050;    // settings sector at offset 0, the layer at 0x200
constexpr uint16_t kResidentOff = 0x0200;
constexpr uint32_t kStateLinear = 0x0710;    // the state record
constexpr uint16_t kGlyphSeg = 0x1000;
constexpr uint32_t kRecordLinear = 0x100000;  // the test record, in extended memory

// The boot sector's own fields behind its code: the sectors it loads from
// LBA 1 to 0050:0000 (the settings sector and the resident layer), and the
// check word of the layer's sectors (LBA 2 onwards).
constexpr uint32_t kBootLoadCountAt = 0x1FC;
constexpr uint32_t kBootLayerSumAt = 0x1FA;

// A check word: the 16-bit sum of the little-endian words of whole sectors.
// A disk shorter than the image reads back zeros, or nothing, where the
// image's pieces should be; their check words tell (tools/mkbootimg makes
// sure that none is 0, the sum of zeros).
inline uint16_t checkword(const uint8_t* bytes, size_t sectors) {
    uint16_t sum = 0;
    for (size_t i = 0; i < sectors * kSectorBytes; i += 2) sum = uint16_t(sum + (bytes[i] | bytes[i + 1] << 8));
    return sum;
}

// ---- the settings sector (LBA 1) -------------------------------------------

constexpr char kSettingsMagic[8] = {'Q', 'B', 'O', 'O', 'T', 'S', 'E', 'T'};
constexpr uint16_t kSettingsVersion = 1;
constexpr uint8_t kTailMax = 126;  // the text of PSP:0081, which a carriage return ends

#pragma pack(push, 1)
struct Settings {
    char magic[8];
    uint16_t version;
    // Where the pieces lie, written when the image is made.
    uint16_t residentsectors;  // from LBA 2
    uint16_t programlba;
    uint16_t programbytes;
    uint16_t glyphlba;
    uint16_t glyphsectors;
    uint32_t glyphbytes;
    // What tools/bootset changes.
    uint8_t fontservice;  // 1: INT 15h AX = 5000h is answered from the glyph tables
    uint8_t record;       // 1: the test record at 1 MB when the program ends
    uint8_t pace;         // Pace: where the program's retrace comes from
    uint8_t reserved;
    uint8_t taillength;       // as PSP:0080
    char tail[kTailMax + 1];  // as PSP:0081, a carriage return after the text
    // Written when the image is made: the check words of the program's and
    // the glyph tables' sectors.
    uint16_t programsum, glyphsum;
};
#pragma pack(pop)
static_assert(offsetof(Settings, residentsectors) == 10 && offsetof(Settings, glyphbytes) == 20 &&
                  offsetof(Settings, fontservice) == 24 && offsetof(Settings, pace) == 26 &&
                  offsetof(Settings, taillength) == 28 && offsetof(Settings, programsum) == 156 &&
                  sizeof(Settings) == 160,
              "the settings sector's layout");

// Settings.pace: auto measures the VGA's retrace bit at start and takes it
// where it keeps time, the layer's own retrace from the PIT where not; port
// and timer choose one of them.
enum Pace : uint8_t { kPaceAuto = 0, kPacePort = 1, kPaceTimer = 2 };
constexpr const char* kPaceNames[] = {"auto", "port", "timer"};

// ---- the state record (linear 0x710) ----------------------------------------
// Kept up to date by the resident layer, so that a test can follow the run
// from outside (the emulator's memory view): the keyboard flushes tell when
// the program waits for a key.

constexpr char kStateMagic[4] = {'Q', 'S', 'T', 'A'};
enum RunState : uint8_t {
    kLoading = 0,
    kRunning = 1,
    kEnded = 2,    // the program ended; status holds its status
    kHalted = 3,   // a DOS call that the layer does not give, or a failure of the layer itself
};

#pragma pack(push, 1)
struct State {
    char magic[4];
    uint8_t state;      // RunState
    uint8_t status;     // the program's exit status
    uint8_t recorded;   // 1 once the test record is complete
    uint8_t pace;       // the pace the layer chose (kPacePort or kPaceTimer), 0 before
    uint16_t flushes;   // INT 21h AH = 0Ch calls so far
    uint16_t badcall;   // AX of the call that halted the machine
    uint16_t modesets;  // INT 10h AX = 4F02h calls done so far (the start of the show)
    // With the layer's own retrace: the sync pulses begun so far, those the
    // program never saw since the first mode set (it fell behind the display
    // by more than the layer makes up, as on a machine too slow for the
    // show, or did not pace itself by it, as while it waits for a key),
    // counting at its end those it was still behind by, the most it was
    // behind by at once since the first mode set (1 for a program that keeps
    // up: the pulse under way), and the pulses it saw from the first mode set
    // to its end (one for each wait for a retrace that did not find one
    // under way: the virtual PC's retraces of the same run).
    uint16_t pulses;
    uint16_t lostpulses;
    uint16_t mostbehind;
    uint16_t seenpulses;
    uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(State) == 24 && offsetof(State, modesets) == 12, "the state record's layout");

// ---- the test record (linear 0x100000) ---------------------------------------
// Written at the end when the settings ask for it: a header, the text screen
// (B800:0000, 80 x 25 cells), then what DUMP.COM writes under DOS: both
// pages of mode 0x101 read back through window A (zeros when that mode is
// not set), the DAC registers 0 to 255, the VGA BIOS 8 x 16 font, the VBE
// mode (FFFFh when 4F03h fails) and the first displayed scan line.

constexpr char kRecordMagic[8] = {'Q', 'B', 'O', 'O', 'T', 'R', 'E', 'C'};
constexpr uint32_t kTextBytes = 80 * 25 * 2;
constexpr uint32_t kPageBytes = 640 * 480;
constexpr uint32_t kDumpBytes = 2 * kPageBytes + 768 + 4096 + 4;

#pragma pack(push, 1)
struct RecordHeader {
    char magic[8];
    uint8_t state;  // RunState when it was written
    uint8_t status;
    // What the VBE BIOS reports, for the table of machines tried: VbeVersion,
    // and of mode 0x101 (zeros without it) WinAAttributes, WinBAttributes,
    // WinGranularity and WinSize in KB, WinFuncPtr.
    uint16_t vbeversion;
    uint8_t winaattributes, winbattributes;
    uint16_t granularity, winsize;
    uint32_t winfunc;
    uint8_t pace;   // as the state record's
    uint8_t drive;  // the boot drive: 00h a floppy (or a CD's floppy emulation), 80h and up a disk
    uint8_t lba;    // 1: the layer read the disk by LBA (BOOTSHOW.ISO's master boot record started it)
    uint8_t reserved[7];
};
#pragma pack(pop)
static_assert(sizeof(RecordHeader) == 32, "the test record's header");
constexpr uint32_t kRecordBytes = sizeof(RecordHeader) + kTextBytes + kDumpBytes;

}  // namespace boot

namespace boot {

// ---- BOOTSHOW.ISO ---------------------------------------------------------------
// A CD image (ISO 9660, 2048-byte sectors) that carries BOOTSHOW.IMG as its
// El Torito boot image in floppy emulation. Its first 512 bytes are our
// master boot record (src/boot/mbr.S), so that the same file written to a
// stick boots as a hard disk: the record finds the image through the boot
// catalog as a BIOS does for a CD, and loads the layer from there.

constexpr uint32_t kCdSectorBytes = 2048;
constexpr uint32_t kBootRecordSector = 17;  // the El Torito boot record volume descriptor
constexpr char kBootRecordId[] = "\0CD001\1EL TORITO SPECIFICATION";
constexpr uint32_t kCatalogPointerAt = 0x47;  // in it: the boot catalog's sector
constexpr uint32_t kLoadRbaAt = 0x28;         // in the catalog: the default entry's first sector
constexpr uint8_t kFloppyMedia = 0x02;        // the default entry's media: a 1.44 MB floppy

}  // namespace boot
