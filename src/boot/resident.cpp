// The resident layer of BOOTSHOW.IMG: it loads the program and the glyph
// tables, builds the program segment, and gives the program exactly the DOS
// services it uses (INT 21h AH = 06h with DL = FFh, 0Ch with AL = 00h, 40h
// on handles 1 and 2, 4Ah, 4Ch) and the DOS/V font service of INT 15h
// AX = 5000h. Any other DOS call halts the machine with a message. When the
// program ends, the screen shows its status and a key restarts the machine.
// Its retrace comes from the VGA or from the layer's own clock (pace.cpp).
#include "boot/resident.h"

#include "pc/rt.h"
#include "pc/vbe.h"

using bootshow::FarPtr;
using bootshow::farp;
using bootshow::fpoff;
using bootshow::fpseg;
using bootshow::hibyte;
using bootshow::lobyte;
using bootshow::memcmp;
using bootshow::memcpy;
using bootshow::memset;
using bootshow::Regs;
using bootshow::word;

boot::Frame frame;
uint32_t oldint10, oldint15;

namespace boot {
namespace {

// The boot drive: read by cylinder, head and sector (a floppy, or a stick
// the boot sector was started from), or by LBA with INT 13h's extended
// reads (BOOTSHOW.ISO's master boot record). The image's sector n is the
// disk's first + n.
struct Disk {
    uint8_t drive;
    uint16_t spt, heads;  // spt 0: by LBA
    uint32_t first;
} disk;

// INT 13h AH = 42h's disk address packet.
struct Dap {
    uint8_t size, zero;
    uint16_t count, offset, segment;
    uint32_t lba, lbahigh;
} dap;

// Far memory and the BIOS calls as the DOS runtime's seam has them.
using bootshow::farptr;
using bootshow::peekb;
using dos::ourseg;
using dos::peekw;
using dos::pokew;

uint32_t linear(FarPtr p) { return (uint32_t)fpseg(p) * 16 + fpoff(p); }

// ---- far memory and the BIOS ---------------------------------------------

// n bytes from one real-mode address to another; neither wraps its segment.
void farcopy(FarPtr to, FarPtr from, uint16_t n) {
    uint32_t si = fpoff(from), di = fpoff(to), cx = n;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w4, %%es\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(fpseg(from)), "r"(fpseg(to))
                 : "memory");
}

void farzero(FarPtr to, uint16_t n) {
    for (uint16_t i = 0; i < n; i++) bootshow::pokeb(farp(fpseg(to), (uint16_t)(fpoff(to) + i)), 0);
}

// INT n with r; the low byte of the flags afterwards (carry, zero, sign).
uint16_t bios(uint8_t n, Regs& r) {
    bootshow::intr(n, r);
    return realregs.flags;
}

// ---- the text screen -----------------------------------------------------

void putchar(char c) {
    Regs r{};
    r.ax = word(0x0E, (uint8_t)c);
    r.bx = 0x0007;
    bios(0x10, r);
}

// A line end is CR LF.
void say(const char* text) {
    for (; *text; text++) {
        if (*text == '\n') putchar('\r');
        putchar(*text);
    }
}

void saynumber(uint16_t v) {
    char digits[6];
    int n = 0;
    do digits[n++] = (char)('0' + v % 10), v = (uint16_t)(v / 10);
    while (v);
    while (n) putchar(digits[--n]);
}

void sayhex(uint16_t v, int digits) {
    while (digits--) putchar("0123456789ABCDEF"[(v >> (4 * digits)) & 15]);
}

void textmode() {
    Regs r{};
    r.ax = 0x0003;
    bios(0x10, r);
}

// ---- the keyboard --------------------------------------------------------

// INT 16h AH = 01h: the key waiting in AX, the zero flag set when there is none.
bool keywaiting(uint16_t& key) {
    Regs r{};
    r.ax = 0x0100;
    uint16_t flags = bios(0x16, r);
    key = r.ax;
    return !(flags & kZero);
}

uint16_t readkey() {
    Regs r{};
    bios(0x16, r);  // AH = 00h: waits
    return r.ax;
}

void flushkeys() {
    uint16_t key;
    while (keywaiting(key)) readkey();
}

// ---- the end -------------------------------------------------------------

[[noreturn]] void restart() {
    stoppace();
    setvector(0x10, oldint10);
    setvector(0x15, oldint15);
    Regs r{};
    bios(0x19, r);
    for (;;) asm volatile("hlt");
}

[[noreturn]] void halt() {
    for (;;) asm volatile("sti\n\thlt");
}

// A failure of the layer itself, before the program runs, once its line is
// said: a key restarts.
[[noreturn]] void failed() {
    runstate.state = kHalted;
    say("\nPress a key to restart.\n");
    flushkeys();
    readkey();
    restart();
}



// ---- the disk ------------------------------------------------------------

// INT 13h AH = 02h for count sectors from lba into linear memory, at most a
// track's rest a call, and never across a 64 KB boundary (the DMA cannot):
// the address is a multiple of 512, so whole sectors fit up to it.
// By LBA, at most 127 sectors a call (what every BIOS takes).
void readsectors(uint16_t lba, uint16_t count, uint32_t to) {
    while (count) {
        uint16_t sector = 0, track = 0, n = 127;
        if (disk.spt) {
            sector = (uint16_t)(lba % disk.spt);
            track = (uint16_t)(lba / disk.spt);
            n = (uint16_t)(disk.spt - sector);
        }
        uint16_t room = (uint16_t)((0x10000 - (to & 0xFFFF)) / 512);
        if (n > count) n = count;
        if (n > room) n = room;
        uint16_t cylinder = (uint16_t)(track / disk.heads), head = (uint16_t)(track % disk.heads);
        Regs r{};
        for (int tries = 0; tries < 3; tries++) {
            r = Regs{};
            if (disk.spt) {
                r.ax = word(0x02, (uint8_t)n);
                r.cx = word((uint8_t)cylinder, (uint8_t)((sector + 1) | ((cylinder >> 2) & 0xC0)));
                r.dx = word((uint8_t)head, disk.drive);
                r.es = (uint16_t)(to >> 4);
                r.bx = (uint16_t)(to & 15);
            } else {
                dap = Dap{16, 0, n, (uint16_t)(to & 15), (uint16_t)(to >> 4), disk.first + lba, 0};
                r.ax = 0x4200;
                r.dx = disk.drive;
                r.si = (uint16_t)(uintptr_t)&dap;  // DS:SI, DS being the layer's segment
            }
            bios(0x13, r);
            if (!r.carry) break;
            Regs reset{};
            reset.dx = disk.drive;
            bios(0x13, reset);
        }
        if (r.carry) {
            say("BOOTSHOW.IMG: the disk cannot be read (error ");
            sayhex(hibyte(r.ax), 2);
            say("h at sector ");
            saynumber(lba);
            say(").");
            failed();
        }
        lba = (uint16_t)(lba + n);
        count = (uint16_t)(count - n);
        to += (uint32_t)n * 512;
    }
}

// The sectors read as readsectors, then checked against their check word
// (layout.h): a disk shorter than the image reads back zeros, or what the
// buffer held, without an error.
void readwhole(uint16_t lba, uint16_t count, uint32_t to, uint16_t checkword) {
    readsectors(lba, count, to);
    uint16_t sum = 0;
    for (uint16_t n = 0; n < count; n++, to += 512)
        for (uint16_t i = 0; i < 512; i += 2) sum = (uint16_t)(sum + peekw(farp((uint16_t)(to >> 4), (uint16_t)((to & 15) + i))));
    if (sum != checkword) {
        say("BOOTSHOW.IMG: the disk cannot be read (sectors ");
        saynumber(lba);
        say(" to ");
        saynumber((uint16_t)(lba + count - 1));
        say(" read back wrong).");
        failed();
    }
}

// ---- the font service ----------------------------------------------------
// The glyph tables at 1000:0000 as tools/mkglyphs --image writes them.

constexpr uint16_t kCountOff = 4096, kCodesOff = 4098;

uint16_t bitmapseg(uint16_t count) { return (uint16_t)(kGlyphSeg + (kCodesOff + 2u * count + 15) / 16); }

// The glyph of a double-byte code without a character: a hollow box one
// pixel inside the cell, as the virtual PC draws it.
void hollowbox(FarPtr to) {
    for (uint16_t row = 0; row < 16; row++) {
        uint16_t bits = row == 1 || row == 14 ? 0x7FFE : row > 1 && row < 14 ? 0x4002 : 0;
        bootshow::pokeb(farp(fpseg(to), (uint16_t)(fpoff(to) + 2 * row)), hibyte(bits));
        bootshow::pokeb(farp(fpseg(to), (uint16_t)(fpoff(to) + 2 * row + 1)), lobyte(bits));
    }
}

// ---- the program ---------------------------------------------------------

uint16_t psp, memtop;

// The environment: no strings, then the count word and the program's path,
// which the start-up takes for the program's name.
const char kEnvironment[] = "\0\0\1\0A:\\BOOTSHOW.COM";

void buildpsp(uint16_t env) {
    farzero(farp(psp, 0), 0x100);
    bootshow::pokeb(farp(psp, 0), 0xCD);  // INT 20h, as DOS puts there
    bootshow::pokeb(farp(psp, 1), 0x20);
    pokew(farp(psp, 2), memtop);  // the segment past the program's memory
    pokew(farp(psp, 0x2C), env);
    uint8_t n = settings.taillength > kTailMax ? kTailMax : settings.taillength;
    bootshow::pokeb(farp(psp, 0x80), n);
    farcopy(farp(psp, 0x81), farptr(settings.tail), n);
    bootshow::pokeb(farp(psp, (uint16_t)(0x81 + n)), '\r');
}

bool graphicsmode() {
    Regs r{};
    r.ax = 0x4F03;
    bios(0x10, r);
    if (r.ax == bootshow::kVbeOk && (r.bx & 0x3FFF) >= 0x100) return true;
    r = Regs{};
    r.ax = 0x0F00;
    bios(0x10, r);
    uint8_t mode = (uint8_t)(lobyte(r.ax) & 0x7F);
    return mode > 3 && mode != 7;
}

// ---- the test record -------------------------------------------------------

uint8_t buffer[4096];  // zeros, or what goes to extended memory next
bootshow::ModeInfoBlock modeinfo;
bootshow::Vbe2InfoBlock vbeinfo;

// INT 15h AH = 87h: n bytes (even, at most 64 KB) between linear addresses.
void blockmove(uint32_t from, uint32_t to, uint32_t n) {
    static uint8_t gdt[48];
    memset(gdt, 0, sizeof gdt);
    auto descriptor = [](uint8_t* d, uint32_t base) {
        d[0] = 0xFF, d[1] = 0xFF;  // limit 64 KB
        d[2] = (uint8_t)base, d[3] = (uint8_t)(base >> 8), d[4] = (uint8_t)(base >> 16);
        d[5] = 0x93;
        d[7] = (uint8_t)(base >> 24);
    };
    descriptor(gdt + 16, from);
    descriptor(gdt + 24, to);
    Regs r{};
    r.ax = 0x8700;
    r.cx = (uint16_t)(n / 2);
    r.es = ourseg();
    r.si = (uint16_t)(uintptr_t)gdt;
    bios(0x15, r);
}

uint32_t here(const void* p) { return linear(farptr(p)); }

void setwindow(uint16_t position) {
    Regs r{};
    r.ax = 0x4F05;
    r.dx = position;
    bios(0x10, r);
}

// Both pages of mode 0x101 through window A, 64 KB at a time, or zeros.
void recordpages(uint32_t to, bool shown) {
    const uint32_t pages = 2 * kPageBytes;
    if (!shown) {
        memset(buffer, 0, sizeof buffer);
        for (uint32_t at = 0; at < pages; at += sizeof buffer) blockmove(here(buffer), to + at, sizeof buffer);
        return;
    }
    uint16_t step = (uint16_t)(64 / modeinfo.WinGranularity);
    for (uint32_t at = 0; at < pages; at += 0x10000) {
        setwindow((uint16_t)((at >> 16) * step));
        uint32_t n = pages - at < 0x10000 ? pages - at : 0x10000;
        blockmove((uint32_t)modeinfo.WinASegment << 4, to + at, n);
    }
}

// The record of layout.h at 1 MB, its header last; then a stop for Bochs.
void record() {
    if (!settings.record) return;
    RecordHeader h{};
    memcpy(h.magic, kRecordMagic, sizeof h.magic);
    h.state = runstate.state;
    h.status = runstate.status;
    h.pace = runstate.pace;
    h.drive = disk.drive;
    h.lba = disk.spt == 0;
    Regs r{};
    memcpy(vbeinfo.info.VbeSignature, "VBE2", 4);
    r.ax = 0x4F00;
    r.es = ourseg();
    r.di = (uint16_t)(uintptr_t)&vbeinfo;
    bios(0x10, r);
    if (r.ax == bootshow::kVbeOk) h.vbeversion = vbeinfo.info.VbeVersion;
    r = Regs{};
    r.ax = 0x4F01;
    r.cx = bootshow::kVesaMode;
    r.es = ourseg();
    r.di = (uint16_t)(uintptr_t)&modeinfo;
    bios(0x10, r);
    bool hasmode = r.ax == bootshow::kVbeOk && modeinfo.WinGranularity != 0 && 64 % modeinfo.WinGranularity == 0;
    if (hasmode) {
        h.winaattributes = modeinfo.WinAAttributes;
        h.winbattributes = modeinfo.WinBAttributes;
        h.granularity = modeinfo.WinGranularity;
        h.winsize = modeinfo.WinSize;
        h.winfunc = modeinfo.WinFuncPtr;
    }
    uint16_t state[2];
    r = Regs{};
    r.ax = 0x4F03;
    bios(0x10, r);
    state[0] = r.ax == bootshow::kVbeOk ? r.bx : 0xFFFF;
    r = Regs{};
    r.ax = 0x4F07;
    r.bx = 0x0001;  // get display start
    bios(0x10, r);
    state[1] = r.ax == bootshow::kVbeOk ? r.dx : 0xFFFF;

    uint32_t at = kRecordLinear + sizeof h;
    blockmove(0xB8000, at, kTextBytes);
    at += kTextBytes;
    recordpages(at, hasmode && (state[0] & 0x3FFF) == bootshow::kVesaMode);
    at += 2 * kPageBytes;
    r = Regs{};
    r.ax = 0x1017;  // read a block of DAC registers
    r.cx = 256;
    r.es = ourseg();
    r.dx = (uint16_t)(uintptr_t)buffer;
    bios(0x10, r);
    blockmove(here(buffer), at, 768);
    at += 768;
    r = Regs{};
    r.ax = 0x1130;
    r.bx = 0x0600;  // the 8 x 16 font
    bios(0x10, r);
    blockmove(linear(farp(r.es, r.bp)), at, 4096);
    at += 4096;
    memcpy(buffer, state, sizeof state);
    blockmove(here(buffer), at, sizeof state);
    memcpy(buffer, &h, sizeof h);
    blockmove(here(buffer), kRecordLinear, sizeof h);
    runstate.recorded = 1;
    stopforlook();
}

// ---- the end of the program ------------------------------------------------

[[noreturn]] void ended(uint8_t status) {
    settlepace();
    runstate.status = status;
    runstate.state = kEnded;
    bool graphics = graphicsmode();
    if (graphics) {
        // The picture stays until a key, as the program left it.
        record();
        flushkeys();
        readkey();
        textmode();
    }
    say("BOOTSHOW.COM ended with status ");
    saynumber(status);
    say(".\nPress a key to restart.\n");
    if (!graphics) record();
    flushkeys();
    readkey();
    restart();
}

// A DOS call that the layer does not give: said on the text screen, and the machine stops.
[[noreturn]] void unsupported(const char* call) {
    runstate.state = kHalted;
    runstate.badcall = frame.ax;
    textmode();
    say("BOOTSHOW.COM called ");
    say(call);
    say(", which this boot disk does not provide.\nThe machine is halted.\n");
    record();
    halt();
}

// ---- the DOS services --------------------------------------------------------

uint8_t pendingscan;  // the scan code that follows the 0 of an extended key

void setflag(uint16_t flag, bool on) { frame.flags = (uint16_t)(on ? frame.flags | flag : frame.flags & ~flag); }

// AH = 06h, DL = FFh: a key without waiting; the zero flag set and AL = 0
// when there is none. An extended key is 0, then its scan code.
void directinput() {
    uint8_t c = 0;
    bool got = false;
    uint16_t key;
    if (pendingscan) {
        c = pendingscan, pendingscan = 0, got = true;
    } else if (keywaiting(key)) {
        key = readkey();
        c = lobyte(key);
        // E0h with a scan code is a key of the enhanced keyboard; with none, the character E0h.
        if (c == 0 || (c == 0xE0 && hibyte(key) != 0)) c = 0, pendingscan = hibyte(key);
        got = true;
    }
    frame.ax = word(hibyte(frame.ax), c);
    setflag(kZero, !got);
}

// AH = 40h: handles 1 and 2 are the text screen, through the BIOS.
void writehandle() {
    if (frame.bx != 1 && frame.bx != 2) {
        frame.ax = 6;  // invalid handle
        setflag(kCarry, true);
        return;
    }
    for (uint16_t i = 0; i < frame.cx; i++) putchar((char)peekb(farp(frame.ds, (uint16_t)(frame.dx + i))));
    frame.ax = frame.cx;
    setflag(kCarry, false);
}

// AH = 4Ah: the program's block is all memory from the PSP up.
void resize() {
    uint16_t most = (uint16_t)(memtop - psp);
    if (frame.es != psp) {
        frame.ax = 9;  // not a block of ours
        setflag(kCarry, true);
    } else if (frame.bx > most) {
        frame.ax = 8;  // not enough memory
        frame.bx = most;
        setflag(kCarry, true);
    } else {
        setflag(kCarry, false);
    }
}

}  // namespace

uint32_t vector(uint8_t n) { return dos::peekl(farp(0, (uint16_t)(n * 4))); }

void setvector(uint8_t n, uint32_t v) {
    asm volatile("cli");
    pokew(farp(0, (uint16_t)(n * 4)), (uint16_t)v);
    pokew(farp(0, (uint16_t)(n * 4 + 2)), (uint16_t)(v >> 16));
    asm volatile("sti");
}

uint32_t ours(void (*entry)()) { return farp(ourseg(), (uint16_t)(uintptr_t)entry); }

[[noreturn]] void fail(const char* why) {
    say("BOOTSHOW.IMG: ");
    say(why);
    failed();
}

}  // namespace boot

using namespace boot;

extern "C" void int21service() {
    switch (hibyte(frame.ax)) {
        case 0x06:
            if (lobyte(frame.dx) != 0xFF) break;
            notekeypoll();
            directinput();
            return;
        case 0x0C:
            if (lobyte(frame.ax) != 0x00) break;
            flushkeys();
            pendingscan = 0;
            runstate.flushes = (uint16_t)(runstate.flushes + 1);
            return;
        case 0x40: writehandle(); return;
        case 0x4A: resize(); return;
        case 0x4C: ended(lobyte(frame.ax));
    }
    static char call[] = "INT 21h AX=0000h";
    for (int i = 0; i < 4; i++) call[11 + i] = "0123456789ABCDEF"[(frame.ax >> (12 - 4 * i)) & 15];
    unsupported(call);
}

extern "C" void int20service() { unsupported("INT 20h"); }

// The read routines: CX = the code, ES:SI = the buffer; AL = 0 when done.
extern "C" void sbcsservice() {
    FarPtr to = farp(frame.es, frame.si);
    if (frame.cx < 256) farcopy(to, farp(kGlyphSeg, (uint16_t)(frame.cx * 16)), 16);
    else farzero(to, 16);
    frame.ax = word(hibyte(frame.ax), 0);
}

extern "C" void dbcsservice() {
    FarPtr to = farp(frame.es, frame.si);
    uint16_t count = peekw(farp(kGlyphSeg, kCountOff));
    uint16_t lo = 0, hi = count;
    while (lo < hi) {
        uint16_t mid = (uint16_t)((lo + hi) / 2);
        if (peekw(farp(kGlyphSeg, (uint16_t)(kCodesOff + 2 * mid))) < frame.cx) lo = (uint16_t)(mid + 1);
        else hi = mid;
    }
    if (lo < count && peekw(farp(kGlyphSeg, (uint16_t)(kCodesOff + 2 * lo))) == frame.cx)
        farcopy(to, farp((uint16_t)(bitmapseg(count) + 2 * lo), 0), 32);
    else hollowbox(to);
    frame.ax = word(hibyte(frame.ax), 0);
}

extern "C" void residentmain(uint32_t drive, uint32_t spt, uint32_t heads, uint32_t first) {
    disk.drive = (uint8_t)drive;
    disk.spt = (uint16_t)spt;
    disk.heads = heads ? (uint16_t)heads : 2;
    disk.first = first;
    textmode();
    if (memcmp(settings.magic, kSettingsMagic, sizeof settings.magic) != 0 || settings.version != kSettingsVersion)
        fail("the settings sector is not one of ours.");
    runstate.pace = startpace(settings.pace);
    Regs r{};
    bios(0x12, r);
    memtop = (uint16_t)(r.ax * 64);

    // The glyph tables first, then the environment and the program segment,
    // which must lie 256 bytes below a multiple of 512 so that the program's
    // sectors can be read in place.
    uint32_t free = (uint32_t)kGlyphSeg * 16;
    if (settings.fontservice) {
        if (free + (uint32_t)settings.glyphsectors * 512 > (uint32_t)memtop * 16) fail("not enough memory.");
        readwhole(settings.glyphlba, settings.glyphsectors, free, settings.glyphsum);
        free += settings.glyphbytes;
    }
    uint16_t env = (uint16_t)((free + 15) / 16);
    psp = (uint16_t)(((env + 2 - 0x10 + 0x1F) & ~0x1F) + 0x10);
    uint16_t programsectors = (uint16_t)((settings.programbytes + 511) / 512);
    if ((uint32_t)psp * 16 + 0x100 + (uint32_t)programsectors * 512 > (uint32_t)memtop * 16)
        fail("not enough memory.");
    readwhole(settings.programlba, programsectors, (uint32_t)psp * 16 + 0x100, settings.programsum);
    farcopy(farp(env, 0), farptr(kEnvironment), sizeof kEnvironment);
    buildpsp(env);

    oldint10 = vector(0x10);
    oldint15 = vector(0x15);
    setvector(0x20, ours(int20entry));
    setvector(0x21, ours(int21entry));
    if (settings.fontservice) setvector(0x15, ours(int15entry));
    setvector(0x10, ours(int10entry));
    runstate.state = kRunning;
    runprogram(psp);
}
