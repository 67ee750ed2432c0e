// The virtual PC's BIOS and DOS: VBE 2.0, VGA mode set and DAC, the VGA
// BIOS font, the DOS/V font service and the DOS console.
#include "pc/virt/bios.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/vbe.h"
#include "pc/virt/vpc.h"

namespace vpc {

using bootshow::Regs;
using bootshow::hibyte;
using bootshow::kVbeOk;
using bootshow::kVesaMode;
using bootshow::lobyte;
using bootshow::word;

// ---- memory map -----------------------------------------------------------

// The system's own buffers get real-mode addresses E000:0 to E00F:0 while
// they are in use; farptr hands them out round the ring.
constexpr uint16_t kSysSeg = 0xE000;
// Each slot is a segment of its own, and these segments are not overlapping paragraphs: E001:0 is
// the start of the second buffer, not byte 16 of the first.
constexpr int kSysSlots = 16;
static const void* sysbuf[kSysSlots];
static int sysnext;

// An occupied slot wins over the first megabyte, while an empty one falls through to it. The
// length of a slot's buffer is not known here, so off + len must stay within what the caller of
// farptr owns.
uint8_t* realmem(uint16_t seg, uint16_t off, size_t len) {
    if (seg >= kSysSeg && seg < kSysSeg + kSysSlots && sysbuf[seg - kSysSeg])
        return const_cast<uint8_t*>(static_cast<const uint8_t*>(sysbuf[seg - kSysSeg])) + off;
    // No wrap at 1 MB: FFFF:FFFF gives 0x10FFEF, which is past the end and yields null.
    uint32_t at = uint32_t(seg) * 16 + off;
    return at + len <= machine.mem.size() ? &machine.mem[at] : nullptr;
}

static void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// ---- the ROM --------------------------------------------------------------

constexpr uint16_t kOemOff = 0x0400, kModeListOff = 0x0440;
// 29 bytes with its closing zero, so from 0x0400 it ends well before the mode list at 0x0440.
static const char kOemString[] = "bootshow virtual VBE adapter";

static uint8_t* rom(uint16_t off) { return &machine.mem[uint32_t(kRomSeg) * 16 + off]; }

// Needs machine.mem allocated and machine.profile set, the order reset keeps. It writes through
// rom because pokeb drops writes to the ROM's segments.
void installrom() {
    std::memcpy(rom(kOemOff), kOemString, sizeof kOemString);
    uint8_t* list = rom(kModeListOff);
    int n = 0;
    // Without mode 101h the list is just its end mark, so a caller walking it finds no mode.
    if (machine.profile.mode101) put16(list + 2 * n++, kVesaMode);
    put16(list + 2 * n, 0xFFFF);
    for (int code = 0; code < 256; code++) sbcsglyph(uint16_t(code), rom(uint16_t(kRomFontOff + code * 16)));
}

// ---- VGA ------------------------------------------------------------------

// The VGA's default 256-colour palette: the 16 CGA colours, 16 greys, nine
// rings of 24 hues (three saturations at three intensities) and 8 blacks.
static void defaultdac(uint8_t* dac) {
    // All levels here are the DAC's six-bit ones, 0 to 63.
    static const uint8_t cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Each row runs from a ring's lowest level to its highest. Rows go in threes by peak (63, 28,
    // 16), and within a three the rising low end makes the colours paler.
    static const uint8_t ring[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                       {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                       {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // The rings end at entry 32 + 9 * 24 = 248, so this clearing is what makes the last eight
    // entries black.
    std::memset(dac, 0, 768);
    std::memcpy(dac, cga, sizeof cga);
    for (int i = 0; i < 16; i++) std::memset(dac + 3 * (16 + i), grey[i], 3);
    for (int g = 0; g < 9; g++) {
        const uint8_t* l = ring[g];
        for (int h = 0; h < 24; h++) {
            // One component rises or falls by one level per hue step, starting from blue.
            int seg = h / 4, k = h % 4;
            uint8_t r, gr, b;
            // The six segments go blue, magenta, red, yellow, green, cyan and back towards blue.
            // Hue 5 is segment 1, step 1: red stays at l[4] and blue has dropped to l[3], so ring
            // 0 stores 63, 0, 47 in entry 37.
            switch (seg) {
                case 0: r = l[k], gr = l[0], b = l[4]; break;
                case 1: r = l[4], gr = l[0], b = l[4 - k]; break;
                case 2: r = l[4], gr = l[k], b = l[0]; break;
                case 3: r = l[4 - k], gr = l[4], b = l[0]; break;
                case 4: r = l[0], gr = l[4], b = l[k]; break;
                default: r = l[0], gr = l[4 - k], b = l[4]; break;
            }
            uint8_t* e = dac + 3 * (32 + 24 * g + h);
            e[0] = r, e[1] = gr, e[2] = b;
        }
    }
}

// Leaves display memory alone; clearing it is up to the INT 10h caller. The host is told last,
// when the new state is complete. reset clears the statistics after its own call, so that mode set
// is not counted.
void setbiosmode(uint8_t mode) {
    machine.mem[0x449] = mode;
    machine.vesamode = false;
    machine.winbase = 0;
    machine.startpending = 0;
    defaultdac(machine.dac);
    machine.drawn = true;
    machine.stats.biosmodesets++;
    if (machine.host) machine.host->modeset(mode);
}

static void setdacblock(Regs& r) {
    // The whole table must be readable, even the part that the loop below would cut off; otherwise
    // no entry changes.
    const uint8_t* table = realmem(r.es, r.dx, size_t(r.cx) * 3);
    if (!table) return;
    // Entries past 255 are dropped: BX = 250 with CX = 10 sets 250 to 255.
    for (uint32_t i = 0; i < r.cx && r.bx + i < 256; i++)
        for (int c = 0; c < 3; c++) machine.dac[3 * (r.bx + i) + c] = table[3 * i + c] & 63;
    machine.drawn = true;
    machine.stats.dacblocks++;
    if (machine.host && inretrace(machine.host->now())) machine.stats.dacblocksinretrace++;
}

static void vgafunction(Regs& r) {
    switch (r.ax) {
        case 0x1010:
            if (r.bx < 256) {
                uint8_t* e = machine.dac + 3 * r.bx;
                // Red comes in DH, green in CH, blue in CL.
                e[0] = hibyte(r.dx) & 63, e[1] = hibyte(r.cx) & 63, e[2] = lobyte(r.cx) & 63;
                machine.drawn = true;
            }
            machine.stats.dacsingles++;
            return;
        case 0x1012: setdacblock(r); return;
        case 0x1130:
            if (hibyte(r.bx) == 0x06) {  // the 8 x 16 font
                r.es = kRomSeg, r.bp = kRomFontOff, r.cx = 16;
                // DL is the number of text rows less one: 480 lines of 16-line characters make 30
                // rows. DH is kept.
                r.dx = word(hibyte(r.dx), 29);
            }
            return;
    }
    if (hibyte(r.ax) == 0x00) {
        setbiosmode(lobyte(r.ax) & 0x7F);
        // Bit 7 of AL asks for display memory to be kept, and is masked off the mode number above.
        if (!(lobyte(r.ax) & 0x80)) std::memset(machine.vram.data(), 0, machine.vram.size());
        r.ax = 0x0000;
    }
}

// ---- VBE ------------------------------------------------------------------

constexpr uint16_t kVbeFailed = 0x014F;

// A record as the BIOS fills it at ES:DI: the whole of it, the bytes not named
// zero. The records are the PC's own little-endian bytes, as this machine's are.
static_assert(std::endian::native == std::endian::little, "the VBE records are copied as they are");
template <class Block>
static bool fill(const Regs& r, const Block& block) {
    uint8_t* b = realmem(r.es, r.di, sizeof block);
    if (b) std::memcpy(b, &block, sizeof block);
    // On false the callers leave AX as it came in, which is not kVbeOk, so the caller sees no
    // success.
    return b != nullptr;
}

static void controllerinfo(Regs& r) {
    bootshow::VbeInfoBlock info{};
    std::memcpy(info.VbeSignature, "VESA", 4);
    info.VbeVersion = 0x0200;
    // Both pointers lead into the ROM, so they stay valid whatever becomes of the caller's block.
    info.OemStringPtr = bootshow::farp(kRomSeg, kOemOff);
    info.VideoModePtr = bootshow::farp(kRomSeg, kModeListOff);
    info.TotalMemory = uint16_t(machine.profile.vramkb / 64);
    if (fill(r, info)) r.ax = kVbeOk;
}

static void modeinfo(Regs& r) {
    const Profile& p = machine.profile;
    if (r.cx != kVesaMode || !p.mode101) { r.ax = kVbeFailed; return; }
    bootshow::ModeInfoBlock info{};
    info.ModeAttributes = 0x001B;  // supported, extended information, colour, graphics
    info.WinAAttributes = 0x07;    // window A exists, readable, writable
    info.WinGranularity = p.granularity;
    info.WinSize = p.winsize;
    info.WinASegment = kWindowSeg;
    // Zero says there is no window function, leaving INT 10h with 4F05h as the way to move the
    // window. romcall tests the same profile flag, so the two must agree.
    info.WinFuncPtr = p.winfunc ? bootshow::farp(kRomSeg, kWinFuncOff) : 0;
    info.BytesPerScanLine = kWidth;
    info.XResolution = kWidth;
    info.YResolution = kHeight;
    info.XCharSize = 8, info.YCharSize = 16;
    info.NumberOfPlanes = 1, info.BitsPerPixel = 8, info.NumberOfBanks = 1;
    info.MemoryModel = 4;  // packed pixel
    // The count excludes the first page: 1024 KB holds three whole pages of 640 x 480 and gives 2.
    info.NumberOfImagePages = uint8_t(p.vramkb * 1024 / kPageBytes - 1);
    info.Reserved = 1;
    if (fill(r, info)) r.ax = kVbeOk;
}

static void setvesamode(Regs& r) {
    // Bit 14 asks for a linear frame buffer, which is refused, and bit 15 keeps display memory: BX
    // = 8101h is accepted, 4101h fails.
    if ((r.bx & 0x3FFF) != kVesaMode || !machine.profile.mode101 || (r.bx & 0x4000)) { r.ax = kVbeFailed; return; }
    if (!(r.bx & 0x8000)) std::memset(machine.vram.data(), 0, machine.vram.size());
    defaultdac(machine.dac);
    machine.drawn = true;
    machine.vesamode = true;
    machine.winbase = 0;
    machine.startpending = 0;
    machine.stats.vesamodesets++;
    if (machine.host) machine.host->modeset(kVesaMode);
    r.ax = kVbeOk;
}

// 4F05h, through INT 10h or the window function: BH = 0 sets, 1 gets window BL's position.
static void windowcontrol(Regs& r) {
    uint32_t unit = uint32_t(machine.profile.granularity) * 1024;
    // Only window A exists. The test for a zero unit guards the division below.
    if (lobyte(r.bx) != 0 || hibyte(r.bx) > 1 || unit == 0) { r.ax = kVbeFailed; return; }
    // With 64 KB granularity, DX = 4 puts the window at byte 262144. A position past the end of
    // memory is accepted here; windowbyte then finds no byte there.
    if (hibyte(r.bx) == 0) machine.winbase = r.dx * unit;
    else r.dx = uint16_t(machine.winbase / unit);
    // Counts reads of the position as well as changes.
    machine.stats.setwindow++;
    r.ax = kVbeOk;
}

static void displaystart(Regs& r) {
    if (lobyte(r.bx) == 0x00 || lobyte(r.bx) == 0x80) {
        machine.startpending = uint32_t(r.dx) * kWidth + r.cx;  // shown from the next retrace on
        machine.stats.displaystarts++;
    } else if (lobyte(r.bx) == 0x01) {
        // Reports the start last asked for, which may not be on the screen yet.
        r.cx = uint16_t(machine.startpending % kWidth), r.dx = uint16_t(machine.startpending / kWidth);
    } else {
        r.ax = kVbeFailed;
        return;
    }
    r.ax = kVbeOk;
}

static void vbefunction(Regs& r) {
    if (!machine.profile.vbe) return;  // no VBE: AX stays as it was
    switch (lobyte(r.ax)) {
        case 0x00: controllerinfo(r); return;
        case 0x01: modeinfo(r); return;
        case 0x02: setvesamode(r); return;
        case 0x05: windowcontrol(r); return;
        case 0x07: displaystart(r); return;
        default: r.ax = kVbeFailed; return;
    }
}

void int10(Regs& r) {
    if (hibyte(r.ax) == 0x4F) vbefunction(r);
    else vgafunction(r);
}

// ---- DOS/V font service ---------------------------------------------------

void int15(Regs& r) {
    // Carry marks failure throughout this service, so each path sets or clears it explicitly.
    if (r.ax != 0x5000) { r.carry = 1; r.ax = word(0x86, lobyte(r.ax)); return; }
    machine.stats.fontservice++;
    if (!machine.profile.dosv) { r.carry = 1; r.ax = 0x8600; return; }  // as a machine without DOS/V answers
    uint16_t fn = 0;
    // BH chooses single or double byte, and DX holds width and height: 0810h is 8 x 16. A zero fn
    // means no match, so the routine offsets must not be zero.
    if (hibyte(r.bx) == 0 && r.dx == 0x0810) fn = kFontSbcsOff;
    if (hibyte(r.bx) == 1 && r.dx == 0x1010 && machine.profile.dosvdbcs) fn = kFontDbcsOff;
    if (!fn || r.bp != 0) { r.carry = 1; r.ax = 0x0100; return; }
    // ES:BX is the far address to call for each glyph; farcall brings it to romcall, which runs
    // fontread.
    r.es = kRomSeg, r.bx = fn, r.ax = 0x0000, r.carry = 0;
}

static void fontread(Regs& r, bool dbcs) {
    machine.stats.fontreads++;
    uint8_t* buf = realmem(r.es, r.si, dbcs ? 32 : 16);
    // AL carries the status and AH is preserved.
    if (!buf) { r.ax = word(hibyte(r.ax), 1); r.carry = 1; return; }
    // An unknown double-byte code still succeeds, with a hollow box; an unknown single-byte code
    // succeeds with an empty cell.
    if (dbcs) dbcsglyph(r.cx, buf);
    else if (!sbcsglyph(r.cx, buf)) std::memset(buf, 0, 16);
    r.ax = word(hibyte(r.ax), 0), r.carry = 0;
}

// A case whose feature the profile lacks breaks out to the abort below, so a call to a routine
// that was never offered stops the run.
void romcall(uint16_t off, Regs& r) {
    switch (off) {
        case kWinFuncOff:
            if (machine.profile.winfunc) {
                machine.stats.farwindow++;
                windowcontrol(r);
                return;
            }
            break;
        // The read routines exist only where the service does, and only for the sizes it offers.
        case kFontSbcsOff:
            if (machine.profile.dosv) {
                fontread(r, false);
                return;
            }
            break;
        case kFontDbcsOff:
            if (machine.profile.dosv && machine.profile.dosvdbcs) {
                fontread(r, true);
                return;
            }
            break;
    }
    std::fprintf(stderr, "virtual PC: far call to %04X:%04X, where no routine is\n", kRomSeg, off);
    std::abort();
}

// ---- DOS console ----------------------------------------------------------

static void keyinput(Regs& r) {
    Machine& m = machine;
    m.stats.keypolls++;
    // Catches up on retraces first, so that the deadline below is that of a retrace still to come.
    advance(m.host->now());
    if (m.keys.empty()) {
        r.ax = word(hibyte(r.ax), 0);
        // The host may let time pass up to the next retrace. Keys that arrive meanwhile are left
        // for the next call, as this one has already answered AL = 0.
        m.host->keypoll(retracestart(uint64_t(m.retraces) + 1));
        advance(m.host->now());
        return;
    }
    r.ax = word(hibyte(r.ax), m.keys.front());
    m.keys.pop_front();
    m.keysread++;
}

void int21(Regs& r) {
    switch (hibyte(r.ax)) {
        case 0x06:
            // DL = FFh asks for input; any other DL is ignored.
            if (lobyte(r.dx) == 0xFF) keyinput(r);
            return;
        case 0x0C:
            machine.keys.clear();
            machine.stats.keyflushes++;
            // The flush comes first, so this read sees only keys typed after it. DL is not looked
            // at here.
            if (lobyte(r.ax) == 0x06) keyinput(r);
            return;
    }
    std::fprintf(stderr, "virtual PC: INT 21h AH = %02Xh is not implemented\n", hibyte(r.ax));
    std::abort();
}

}  // namespace vpc

namespace bootshow {

// A pointer still in the ring gets its old address back and uses no new slot. Otherwise the oldest
// slot is overwritten, so after sixteen further new pointers an earlier address leads to another
// buffer.
FarPtr farptr(const void* p) {
    int slot = vpc::sysnext;
    for (int i = 0; i < vpc::kSysSlots; i++)
        if (vpc::sysbuf[i] == p) return farp(uint16_t(vpc::kSysSeg + i), 0);
    vpc::sysbuf[slot] = p;
    vpc::sysnext = (slot + 1) % vpc::kSysSlots;
    return farp(uint16_t(vpc::kSysSeg + slot), 0);
}

}  // namespace bootshow
