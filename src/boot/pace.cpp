// The program's retrace as the monitor sees it. BOOTSHOW.COM paces itself
// by bit 3 of port 3DAh. A real VGA (and Bochs) times that bit; QEMU's VGA
// flips it at every read, so there the show would run as fast as the
// emulator can. At start the layer measures the bit against the PIT: where
// it keeps time, the program reads the port as it is; where not, the layer
// gives a retrace of its own at VGA's 640 x 480 rate. It traps the reads of
// port 3DAh alone with an I/O breakpoint (debug register 0, CR4.DE; INT 01h
// after the IN) and puts bits 3 and 0 of its own clock into AL; every other
// port and every BIOS call stay as they are, and so do the program's bytes.
//
// The clock, in PIT counts (105/88 MHz): the program may run with
// interrupts off (SeaBIOS's VBE window function returns with them off, and
// nothing turns them on again), so no tick interrupt can be relied on. PIT
// channel 0 counts from 65536 down in mode 2 (the BIOS tick's rate, as
// before), and pitcount() counts its wraps itself, which holds while the
// reads come less than 55 ms apart: while the layer measures. The program
// may draw for longer, and an emulator's thread may be preempted for
// longer, so the retrace's clock is the time-stamp counter, measured
// against the PIT at start. It wraps after an hour; everything here takes
// differences of it.
#include "boot/resident.h"

extern "C" {
uint32_t oldint01;
}

namespace boot {
namespace {

constexpr uint32_t kPitHz = 1193182;

uint8_t in8(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void out8(uint16_t port, uint8_t v) { asm volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }

// ---- the clock -------------------------------------------------------------

// PIT channel 0's count, its wraps counted here; true only while the reads
// come less than 55 ms apart.
uint32_t pitwraps;
uint16_t pitlast;

uint32_t pitcount() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    out8(0x43, 0x00);  // latch channel 0
    uint8_t lo = in8(0x40), hi = in8(0x40);
    asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
    uint16_t elapsed = (uint16_t)(0 - (lo | hi << 8));
    if (elapsed < pitlast) pitwraps++;
    pitlast = elapsed;
    return pitwraps * 65536u + elapsed;
}

uint64_t rdtsc() {
    uint32_t lo, hi;
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return (uint64_t)hi << 32 | lo;
}

// The time-stamp counter in PIT counts: (TSC >> shift) * mult / 2^32, summed
// up from one read to the next with the parts of a count carried over.
bool tscclock;
uint64_t tsclast;
uint32_t tscshift, tscmult, tscfraction, tsccounts;

uint32_t pitnow() {
    if (!tscclock) return pitcount();
    uint64_t t = rdtsc();
    uint32_t d = (uint32_t)((t - tsclast) >> tscshift);
    tsclast += (uint64_t)d << tscshift;
    uint64_t v = (uint64_t)d * tscmult + tscfraction;
    tsccounts += (uint32_t)(v >> 32);
    tscfraction = (uint32_t)v;
    return tsccounts;
}

// The TSC measured against the PIT for two of its wraps (110 ms), polled
// all along; shift makes the TSC run between once and twice the PIT's rate,
// so that mult = 2^32 * pit / (tsc >> shift) fits 32 bits.
void calibrate() {
    uint32_t p0 = pitcount();
    uint64_t t0 = rdtsc();
    uint32_t p1;
    while ((p1 = pitcount()) - p0 < 2 * 65536u) {
    }
    uint64_t t1 = rdtsc();
    uint32_t pit = p1 - p0;
    uint64_t tsc = t1 - t0;
    if (tsc <= pit) return;  // a TSC slower than the PIT: the PIT alone
    uint32_t shift = 0;
    while ((tsc >> (shift + 1)) > pit) shift++;
    uint32_t x = (uint32_t)(tsc >> shift), mult, rest;
    asm("divl %4" : "=a"(mult), "=d"(rest) : "a"(0u), "d"(pit), "rm"(x) : "cc");
    tscshift = shift;
    tscmult = mult;
    tsclast = rdtsc();
    tsccounts = pitcount();
    tscclock = true;
}

bool clockon;

void startclock() {
    asm volatile("cli");
    out8(0x43, 0x34);  // channel 0, both bytes, mode 2, binary
    out8(0x40, 0);
    out8(0x40, 0);  // 65536
    asm volatile("sti");
    pitcount();
    clockon = true;
}

// ---- the measurement --------------------------------------------------------

bool retracebit() { return in8(0x3DA) & 0x08; }

// Whether the VGA's retrace bit keeps time: four periods between its rising
// edges, each between 1/200 s and 1/20 s and within 1/16 of the first,
// within 0.3 s. QEMU's bit, which flips at every read, fails at once.
bool porttimed() {
    const uint32_t shortest = kPitHz / 200, longest = kPitHz / 20, bound = kPitHz * 3 / 10;
    uint32_t start = pitnow(), last = 0, first = 0;
    int edges = 0;
    bool was = retracebit();
    for (;;) {
        uint32_t t = pitnow();
        if (t - start > bound) return false;
        bool is = retracebit();
        if (is && !was) {
            if (edges >= 1) {
                uint32_t period = t - last;
                if (period < shortest || period > longest) return false;
                if (edges == 1) first = period;
                else if ((period > first ? period - first : first - period) > first / 16) return false;
                if (edges == 4) return true;
            }
            last = t;
            edges++;
        }
        was = is;
    }
}

// ---- the layer's own retrace ---------------------------------------------------
// VGA's 640 x 480 timing: a pixel clock of 25.175 MHz, 800 clocks a line,
// 525 lines a frame, 59.94 Hz. 420000 PIT counts are 11077 lines exactly,
// so a frame is 19906 + 1238/11077 counts, kept exact by a remainder.
// Phase 0 is the start of the vertical sync pulse (line 490): in retrace
// for lines 490 and 491, then out; the display is disabled (bit 0) in the
// vertical blanking (lines 480 to 524) and in each line's last 160 clocks.

constexpr uint32_t kLineCounts = 420000, kLinesPer = 11077;  // lines in kLineCounts PIT counts
constexpr uint32_t kFrameCounts = 19906, kFrameRest = 1238;  // 525 * 420000 = 19906 * 11077 + 1238
constexpr uint32_t kSyncLines = 2, kBlankBefore = 10, kBlankAfter = 33;  // around the sync pulse
constexpr uint32_t kVisibleClocks = 640, kLineClocks = 800;
constexpr uint32_t kPulseCounts = kSyncLines * kLineCounts / kLinesPer + 1;  // the sync pulse, rounded up
// How far a program may fall behind and still get every sync pulse it
// missed, and how long it may ask for keys without reading the port and
// still count as pacing itself by it: see retracebits.
constexpr uint32_t kMakeUp = 120;             // frames: 2 s
constexpr uint32_t kWaitCounts = kPitHz / 4;  // a quarter of a second

uint32_t framebegin;  // the PIT count at which the current frame's sync pulse began (rounded down)
uint32_t framerest;   // and the part of a count below, in 1/11077 counts
uint32_t pulses;      // the sync pulses begun so far
uint32_t shown;       // and those the program has seen
bool showing;         // the read before saw bit 3 set
uint32_t showfrom;    // the PIT count at the read that saw the pulse first
uint8_t samereads;    // the reads since bit 3 last changed, up to 2
bool polled;          // the program asked for a key since its last read of the port
uint32_t firstpoll;   // the PIT count at the first of those asks
uint32_t lastpoll;    // and at the latest

void nextframes(uint32_t n) {
    uint32_t rest = framerest + n * kFrameRest;
    framebegin += n * kFrameCounts + rest / kLinesPer;
    framerest = rest % kLinesPer;
    pulses += n;
}

// The pulses the program will not see, from the first mode set on.
void losepulses(uint32_t to) {
    if (runstate.modesets) runstate.lostpulses = (uint16_t)(runstate.lostpulses + (to - shown));
    shown = to;
}

}  // namespace
}  // namespace boot

using namespace boot;

// Bits 3 and 0 of port 3DAh now, from the clock; called by the trap with
// interrupts off. A program that keeps up with the display sees each sync
// pulse as the monitor gets it: bit 3 from the read that finds it under way,
// for the pulse's 2 lines. One that falls behind (it drew for longer than a
// frame: under emulation that is the emulator's pace, or its thread
// preempted, not the machine's) gets every pulse it missed, one after the
// other, each as long as a real one, so that the show keeps its length as
// long as it keeps up on the whole.
//
// Bit 3 changes only once two reads have seen it as it is: a pulse lasts
// for the read after the one that found it, and the next one comes at the
// second read after the display at the earliest. That is what a program
// that draws in no time sees of a VGA, and what the show's timing takes:
// twice it waits for a retrace right after a wait for one (the same
// retrace, still under way), and once for the display right after a wait
// for the display (no retrace in between). Without it a program behind the
// display spends a pulse at each, and the /K2 run lasts 509 to 511 periods.
//
// How far behind: in QEMU the show's emblem is drawn slower than the display
// for seconds on end. The std adapter remaps its window at every bank
// switch, some 0.2 to 1.4 ms each on a loaded machine (Cirrus 0.1 to 0.35
// ms), 20 to 130 of them a frame, so that a frame takes 0.3 to 3.4 periods:
// the program falls up to 29 frames behind in the emblem's middle (Cirrus
// 3) at a load average of 15 to 19, and up to 68 (Cirrus 10) with two busy
// loops on QEMU's two cores, and makes them up in the waits and the fade
// that follow. kMakeUp, 2 s of frames, holds that with room to spare; a
// program further behind loses the oldest, as on a machine too slow for the
// show, and no burst of made-up pulses is longer.
//
// A program that asked for keys for over kWaitCounts without reading the
// port was not pacing itself by it (it waited for a key): it gets the
// pulses from then on only, so that no burst of retraces follows a wait. A
// quarter of a second is over four times the longest the show draws
// without reading the port in QEMU on a loaded machine (a frame of the
// emblem, 3.4 periods: 57 ms). A gap without asks is no wait, however long:
// the emulator's thread was kept from a CPU (a busy or sleeping host stops
// it for a second or more while the clock goes on), and the program, which
// went on drawing, gets the pulses that passed.
extern "C" uint8_t retracebits() {
    uint32_t now = pitnow();
    bool waited = polled && lastpoll - firstpoll > kWaitCounts;
    polled = false;
    uint32_t behind = now - framebegin;
    if (behind >= 4 * kFrameCounts) nextframes(behind / (kFrameCounts + 1) - 1);
    while (now - framebegin >= kFrameCounts + (framerest + kFrameRest >= kLinesPer)) nextframes(1);
    uint32_t phase = now - framebegin;  // below 19907
    uint32_t at = phase * kLinesPer;    // in 1/420000 lines
    uint32_t line = at / kLineCounts, clock = at % kLineCounts;
    bool inpulse = line < kSyncLines;
    uint32_t owed = waited ? (inpulse ? 1 : 0) : kMakeUp;  // the pulse under way is not missed yet
    if (pulses - shown > owed) losepulses(pulses - owed);
    if (runstate.modesets && pulses - shown > runstate.mostbehind) runstate.mostbehind = (uint16_t)(pulses - shown);
    runstate.pulses = (uint16_t)pulses;
    if (samereads == 2) {
        if (showing && now - showfrom >= kPulseCounts) {
            showing = false;
            samereads = 0;
        } else if (!showing && shown != pulses) {
            shown++;
            showing = true;
            showfrom = now;
            samereads = 0;
            if (runstate.modesets && runstate.state == kRunning) runstate.seenpulses++;
        }
    }
    if (samereads < 2) samereads++;
    if (showing) return 0x09;
    bool blank = line < kSyncLines + kBlankAfter || line >= 525 - kBlankBefore ||
                 clock >= kLineCounts / kLineClocks * kVisibleClocks;
    return blank ? 0x01 : 0x00;
}

namespace boot {
namespace {

bool trapon;
uint32_t oldcr4;

// CPUID (EFLAGS.ID can be changed) with the debugging extensions (leaf 1,
// EDX bit 2), which make debug registers trap port reads, and the
// time-stamp counter (bit 4).
bool iobreakpoints() {
    uint32_t before, after;
    asm volatile("pushfl\n\tpushfl\n\tpopl %0\n\tmovl %0, %1\n\txorl $0x200000, %1\n\tpushl %1\n\tpopfl\n\t"
                 "pushfl\n\tpopl %1\n\tpopfl"
                 : "=&r"(before), "=&r"(after));
    if (((before ^ after) & 0x200000) == 0) return false;
    uint32_t a = 0, b, c = 0, d;
    asm volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    if (a < 1) return false;
    a = 1, c = 0;
    asm volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    return (d & 0x14) == 0x14;
}

// A frame begins now, its pulse under way and taken as seen: the program's
// first retrace is the next frame's.
void startframes() {
    framebegin = pitnow();
    polled = false;
    framerest = 0;
    pulses++;
    shown = pulses;
    showing = false;
    samereads = 2;
}

void starttrap() {
    pulses = 0;
    startframes();
    oldint01 = vector(0x01);
    setvector(0x01, ours(int01entry));
    asm volatile("movl %%cr4, %0" : "=r"(oldcr4));
    asm volatile("movl %0, %%cr4" : : "r"(oldcr4 | 8u));      // CR4.DE: R/W 10b is a port
    asm volatile("movl %0, %%dr0" : : "r"(0x3DAu));
    asm volatile("movl %0, %%dr6" : : "r"(0xFFFF0FF0u));        // no breakpoint hit yet
    asm volatile("movl %0, %%dr7" : : "r"(0x00020401u));        // L0, R/W0 = 10b (a port), LEN0 = 1 byte
    trapon = true;
}

}  // namespace

uint8_t startpace(uint8_t setting) {
    uint8_t pace = setting;
    bool trappable = iobreakpoints();
    if (setting == kPaceTimer && !trappable) fail("this processor cannot trap port 3DAh (pace=timer).");
    startclock();
    if (setting == kPaceAuto) pace = porttimed() ? kPacePort : kPaceTimer;
    // A processor before the Pentium cannot trap the port, and has a VGA that times its bit.
    if (pace == kPaceTimer && !trappable) pace = kPacePort;
    if (pace == kPaceTimer) {
        calibrate();
        starttrap();
    }
    return pace;
}

void settlepace() {
    if (trapon) losepulses(pulses);
}

}  // namespace boot

// A mode set programs the CRTC afresh, and its frames start anew: what the
// program had not seen of the frames before is gone, and its first retrace
// in the new mode is the next frame's. (The VGA BIOS took its time for the
// mode set, clearing the display memory: those pulses, missed by no one,
// would otherwise be made up and the show's first frames come early.)
extern "C" void vbemodeset() {
    if (!trapon) return;
    losepulses(pulses);
    startframes();
}

namespace boot {

void notekeypoll() {
    if (!trapon) return;
    uint32_t now = pitnow();
    if (!polled) firstpoll = now, polled = true;
    lastpoll = now;
}

void stoppace() {
    if (trapon) {
        asm volatile("movl %0, %%dr7" : : "r"(0x400u));
        asm volatile("movl %0, %%cr4" : : "r"(oldcr4));
        setvector(0x01, oldint01);
        trapon = false;
    }
    if (clockon) {
        asm volatile("cli");
        out8(0x43, 0x36);  // mode 3 again, as the BIOS set it
        out8(0x40, 0);
        out8(0x40, 0);
        asm volatile("sti");
        clockon = false;
    }
}

}  // namespace boot
