// The virtual PC: a model of the hardware and BIOS that the system talks to
// through pc.h. It knows VBE, the VGA DAC, the retrace and the DOS console,
// and nothing of the show. The Linux program and the tests drive it through
// this header: they give it an adapter profile and a Host (clock, pictures,
// the run's end), feed its key queue and read its display memory and DAC.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <new>
#include <string>
#include <vector>

#include "pc/vbe.h"

namespace vpc {

// What the virtual adapter offers. The default is a VBE 2.0 adapter with
// 1 MB, mode 0x101 with a 64 KB window of 64 KB granularity at A000h, a
// window function, and the DOS/V font service.
struct Profile {
    bool vbe = true;          // VBE BIOS present (4F00h answers 004Fh)
    bool mode101 = true;      // mode 0x101 offered
    bool winfunc = true;      // ModeInfoBlock carries a window function
    bool dosv = true;         // DOS/V font service on INT 15h
    bool dosvdbcs = true;     // of it, the 16 x 16 size (off: only 8 x 16 is offered)
    uint16_t winsize = 64;    // KB
    uint16_t granularity = 64;  // KB
    uint32_t vramkb = 1024;
};

// Display memory begins on a cache line, as a real frame buffer's rows do,
// so that a 640-byte row touches ten lines and not eleven.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const CacheLineAllocator&) const { return true; }
};

constexpr uint16_t kWidth = 640, kHeight = 480;
constexpr uint32_t kPageBytes = uint32_t(kWidth) * kHeight;

// One picture as the monitor shows it: the displayed page and the DAC.
struct Picture {
    const uint8_t* pixels;  // kWidth x kHeight palette indices, row by row
    const uint8_t* dac;     // 256 x (r, g, b), 6-bit levels
    // False when nothing was written to display memory, the DAC or the
    // display start since the previous retrace: it is that picture again.
    bool changed = true;
};

// The 8-bit value a monitor shows for a DAC level v (0 to 63): its six bits
// and, below them, its top two, so that 63 is full white.
inline uint8_t dacto8(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The 256 colours of a DAC as a monitor shows them, each as the bytes that
// order names, one letter a byte: R, G and B the colour's 8-bit values, A
// 255 (opaque) and 0 a zero byte. "RGB" gives 768 bytes, a PNG's or GIF's
// palette; "RGBA" the bytes of a canvas's ImageData; "BGR0" FFmpeg's bgr0.
void dacrgb(const uint8_t* dac, const char* order, uint8_t* out);

// What differs between pic and the copy an output keeps of the latest
// picture that differed from the one before: the copy's kWidth x kHeight
// pixels (rows `stride` bytes apart) and its DAC. A picture that did not
// change since the retrace before differs in nothing.
struct Difference {
    bool pixels, dac;
    bool any() const { return pixels || dac; }
};
Difference difference(const Picture& pic, const uint8_t* pixels, const uint8_t* dac, size_t stride = kWidth);

// The refresh rate of the retrace clock in millihertz: 60 Hz is 60000, the
// 59.94 Hz of VGA's 640 x 480 timing is 59940.
struct Refresh {
    uint32_t millihertz;
};
constexpr Refresh hertz(uint32_t hz) { return Refresh{hz * 1000}; }
// The start of retrace n at that rate in ns, exact to the nanosecond below:
// floor(n * 10^12 / millihertz).
uint64_t retracetime(uint64_t n, Refresh rate);

// The program that runs the machine: its clock, its outputs and the run's end.
class Host {
public:
    virtual ~Host() = default;
    // The machine's time in nanoseconds since power-on.
    virtual uint64_t now() = 0;
    // A port poll whose answer cannot change before `quiet_until`: a virtual
    // clock charges one poll and may skip ahead to it, a real one may sleep
    // until shortly before it.
    virtual void portpoll(uint64_t quiet_until) = 0;
    // A keyboard poll that found the queue empty; the script can fill it
    // only at a retrace start, at `next_retrace` at the earliest.
    virtual void keypoll(uint64_t next_retrace) = 0;
    // Retrace n (1, 2, ...) has begun. pic is the picture scanned out at its
    // start; pic.pixels is null while the adapter is not in mode 0x101.
    virtual void retrace(uint32_t n, const Picture& pic) = 0;
    // The adapter has switched to mode (bootshow::kVesaMode, else the BIOS mode number).
    virtual void modeset(uint16_t mode) { (void)mode; }
    // The program holds its screen for good. Must not return: the host ends the run.
    [[noreturn]] virtual void hold() = 0;
    // The run ends with status: the program quits, or the host ends a wait or
    // a hold. Must not return.
    [[noreturn]] virtual void end(int status) = 0;
};

// The real-mode addresses the virtual BIOS hands out.
constexpr uint16_t kRomSeg = 0xC000;
constexpr uint16_t kWinFuncOff = 0x0100;   // VBE window function
constexpr uint16_t kFontSbcsOff = 0x0200;  // DOS/V read routine, 8 x 16
constexpr uint16_t kFontDbcsOff = 0x0210;  // DOS/V read routine, 16 x 16
constexpr uint16_t kRomFontOff = 0x1000;   // VGA BIOS 8 x 16 font, 16 bytes a glyph
constexpr uint16_t kWindowSeg = 0xA000;

// Counters of what the system asked of the machine, for tests.
struct Stats {
    uint32_t portreads = 0;     // reads of 0x3DA
    uint32_t setwindow = 0;     // 4F05h calls, INT 10h or far-called
    uint32_t farwindow = 0;     // of them, through the window function
    uint32_t vesamodesets = 0;  // 4F02h calls
    uint32_t biosmodesets = 0;  // INT 10h AH = 00h calls
    uint32_t displaystarts = 0; // 4F07h calls
    uint32_t dacblocks = 0;     // AX = 1012h calls
    uint32_t dacblocksinretrace = 0;  // of them, made during a vertical retrace
    uint32_t dacsingles = 0;    // AX = 1010h calls
    uint32_t fontservice = 0;   // INT 15h AX = 5000h calls
    uint32_t fontreads = 0;     // far calls into a font read routine
    uint32_t keypolls = 0;      // INT 21h 06h calls
    uint32_t keyflushes = 0;    // INT 21h 0Ch calls
};

// The machine. One instance exists; the seam's functions act on it.
struct Machine {
    Profile profile;
    Host* host = nullptr;
    Refresh refresh = hertz(60);

    std::vector<uint8_t> mem;   // the first MB of real-mode memory (BDA, ROM)
    std::vector<uint8_t, CacheLineAllocator<uint8_t>> vram;  // display memory
    uint8_t dac[256 * 3] = {};  // 6-bit levels
    uint32_t winbase = 0;       // byte offset of window A in display memory
    uint32_t startpending = 0;  // display start set by 4F07h
    uint32_t startshown = 0;    // display start latched at the last retrace
    bool vesamode = false;      // mode 0x101 is set
    bool drawn = true;          // display memory or the DAC written since the last scanout
    uint32_t retraces = 0;      // retraces begun so far
    std::deque<uint8_t> keys;   // DOS type-ahead buffer
    uint32_t keysread = 0;      // bytes the program has taken from it
    Stats stats;
};

extern Machine machine;

// Power-on: a fresh machine in text mode 3 with the given adapter and host.
void reset(const Profile& profile, Host* host, Refresh refresh = hertz(60));

// Timing of the retrace clock, in ns.
uint64_t frameperiod();
uint64_t retracestart(uint64_t n);    // start of retrace n (n >= 1), also past the counter's end
uint64_t retracelength();             // length of the vertical sync pulse
uint32_t retracesbegun(uint64_t t);   // how many retraces have begun by time t
bool inretrace(uint64_t t);
// Brings the retraces up to time t: latches the display start and scans
// out one picture at the start of every retrace that has begun by then. The
// counter stops at UINT32_MAX (828 days at 60 Hz): no retrace begins after it.
void advance(uint64_t t);

// Display memory byte at linear offset, and one pixel of a page (0 or 1).
uint8_t vrambyte(uint32_t offset);
uint8_t pagepixel(int page, int x, int y);
// The page the display shows, 0 or 1, from the latched display start.
int shownpage();
// The next retrace's picture differs from the last one scanned out: display
// memory or the DAC was written, or the display start moved.
bool nextpicturechanges();

// The retraces begun since power-on.
uint32_t retraces();

// Keys for the DOS console: bytes as they arrive through INT 21h 06h.
void typekeys(const std::string& bytes);
// The bytes the program has taken from the key queue since power-on.
uint32_t keysread();
// The times the program flushed the key queue (INT 21h 0Ch) since power-on:
// each wait for a key begins with one.
uint32_t keyflushes();
// The adapter is in mode 0x101: the show's picture is on the screen.
bool vesamode();

// The system's dynamic memory, for tests: the nth memget from now on
// (1 = the next) finds none, 0 turns this off; the blocks not yet given back.
void failalloc(int nth);
size_t liveallocs();

// The glyph tables of the DOS/V service and the VGA BIOS font (glyphs.cpp).
// Return false when the code has no glyph of that size.
bool sbcsglyph(uint16_t code, uint8_t out[16]);
void dbcsglyph(uint16_t code, uint8_t out[32]);

}  // namespace vpc
