// LAUNCH.COM [/FREE=KB] RESULT ERRFILE PROGRAM [ARGUMENTS]: runs PROGRAM
// with its standard error (handle 2) on ERRFILE (with /FREE, only KB of
// memory left free for it), and writes to RESULT one line:
//   status=S kind=K mode=M ticks=T
// S is the exit status, K how it ended (0 normal, 1 Ctrl-C, 3 resident),
// M the BIOS video mode byte afterwards and T the BIOS timer ticks (18.2 Hz)
// that the run took, in emulated time. Its own exit status: 0, or 1 with a
// message when the program could not be run.
#include "pc/dos/dos.h"
#include "pc/rt.h"

using bootshow::FarPtr;
using bootshow::farp;
using bootshow::fpoff;
using bootshow::fpseg;
using bootshow::Regs;

namespace {

#pragma pack(push, 1)
struct ExecBlock {
    uint16_t environment;  // 0: a copy of ours
    uint32_t tail;         // far pointer to the command tail
    uint32_t fcb1, fcb2;
};
#pragma pack(pop)

char tail[128];
ExecBlock block;

[[noreturn]] void fail(const char* what, uint16_t code) {
    bootshow::errorf("launch: %s (DOS error %d)\n", what, code);
    bootshow::quit(1);
}

int16_t dosfile(uint16_t ax, const char* name) {
    Regs r{};
    r.ax = ax;
    r.cx = 0;  // attributes of a new file
    r.dx = (uint16_t)(uintptr_t)name;
    bootshow::intr(0x21, r);
    if (r.carry) fail(name, r.ax);
    return (int16_t)r.ax;
}

uint16_t duplicate(uint16_t handle) {
    Regs r{};
    r.ax = 0x4500;
    r.bx = handle;
    bootshow::intr(0x21, r);
    if (r.carry) fail("dup", r.ax);
    return r.ax;
}

void forceduplicate(uint16_t from, uint16_t to) {
    Regs r{};
    r.ax = 0x4600;
    r.bx = from;
    r.cx = to;
    bootshow::intr(0x21, r);
    if (r.carry) fail("force dup", r.ax);
}

void close(uint16_t handle) {
    Regs r{};
    r.ax = 0x3E00;
    r.bx = handle;
    bootshow::intr(0x21, r);
}

uint32_t ticks() { return dos::peekl(farp(0x40, 0x6C)); }

// Takes all free memory but kb KB into a block of its own.
void leavefree(uint16_t kb) {
    Regs r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;  // more than there is: DOS answers with the largest block
    bootshow::intr(0x21, r);
    uint16_t largest = r.bx, keep = (uint16_t)(kb * 64);
    if (largest <= keep) return;
    r = Regs{};
    r.ax = 0x4800;
    r.bx = (uint16_t)(largest - keep);
    bootshow::intr(0x21, r);
    if (r.carry) fail("cannot take the memory", r.ax);
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    uint16_t freekb = 0;
    if (argc > 1 && bootshow::memcmp(argv[1], "/FREE=", 6) == 0) {
        for (const char* p = argv[1] + 6; *p >= '0' && *p <= '9'; p++) freekb = (uint16_t)(freekb * 10 + (*p - '0'));
        argv++;
        argc--;
    }
    if (argc < 4) {
        bootshow::errorf("usage: LAUNCH [/FREE=KB] RESULT ERRFILE PROGRAM [ARGUMENTS]\n");
        return 1;
    }
    // The child's command tail: " arg arg...", its length first, a CR last.
    size_t n = 0;
    for (int i = 4; i < argc && n < 125; i++) {
        tail[1 + n++] = ' ';
        for (const char* a = argv[i]; *a && n < 125; a++) tail[1 + n++] = *a;
    }
    tail[0] = (char)n;
    tail[1 + n] = '\r';

    uint16_t psp = ourseg();
    block.environment = 0;
    block.tail = bootshow::farptr(tail);
    block.fcb1 = farp(psp, 0x5C);
    block.fcb2 = farp(psp, 0x6C);

    uint16_t errfile = (uint16_t)dosfile(0x3C00, argv[2]);
    uint16_t savederr = duplicate(2);
    forceduplicate(errfile, 2);
    close(errfile);

    if (freekb) leavefree(freekb);
    uint32_t start = ticks();
    Regs r{};
    r.ax = 0x4B00;
    r.dx = (uint16_t)(uintptr_t)argv[3];
    FarPtr b = bootshow::farptr(&block);
    r.es = fpseg(b);
    r.bx = fpoff(b);
    bootshow::intr(0x21, r);
    uint32_t end = ticks();
    bool ran = !r.carry;
    uint16_t execerror = r.ax;

    forceduplicate(savederr, 2);
    close(savederr);
    if (!ran) fail(argv[3], execerror);

    r = Regs{};
    r.ax = 0x4D00;
    bootshow::intr(0x21, r);
    char line[80];
    size_t length = format(line, sizeof line, "status=%d kind=%d mode=%d ticks=%u\r\n", bootshow::lobyte(r.ax),
                           bootshow::hibyte(r.ax), bootshow::peekb(farp(0x40, 0x49)), end - start);
    uint16_t result = (uint16_t)dosfile(0x3C00, argv[1]);
    writehandle(result, line, (uint16_t)length);
    close(result);
    return 0;
}
