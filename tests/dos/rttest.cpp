// RTTEST.COM [ARGUMENTS]: the DOS runtime on the machine itself. Writes to
// stderr what it finds, one line each: the command line as argv, the
// message formatting, and "name: ok" or "name: FAIL ..." for the heap, new,
// the x87 maths, the 64-bit division helpers and the string functions. Its
// exit status is the number of failures.
#include "pc/dos/dos.h"
#include "pc/rt.h"
#include "pc/vbe.h"

using bootshow::errorf;
using bootshow::memcmp;
using bootshow::memcpy;
using bootshow::memset;

namespace {

int failures;

void check(const char* name, bool ok) {
    if (!ok) failures++;
    errorf("%s: %s\n", name, ok ? "ok" : "FAIL");
}

bool near(double a, double b) {
    double d = a - b;
    return d < 1e-15 && d > -1e-15;
}

// Values the optimiser cannot see through.
volatile double one = 1.0, two = 2.0, half = 0.5;
volatile uint64_t big = 0x123456789ABCDEF0ull, divisor = 0x12345;
volatile size_t hugebytes = 60000;

char area[40008];

void heap() {
    // Take 250-byte blocks until none is left, give them back, and the
    // same number fits again; joined, their room makes one large block.
    void* blocks[128];
    int n = 0;
    while (n < 128 && (blocks[n] = bootshow::memget(250)) != nullptr) n++;
    for (int i = 0; i < n; i++) bootshow::memput(blocks[i]);
    int again = 0;
    while (again < 128 && (blocks[again] = bootshow::memget(250)) != nullptr) again++;
    for (int i = 0; i < again; i++) bootshow::memput(blocks[i]);
    check("heap: full gives null", n > 4 && n < 128);
    check("heap: freed blocks are used again", again == n);
    void* whole = bootshow::memget((uint16_t)(n * 250));
    check("heap: free blocks join", whole != nullptr);
    bootshow::memput(whole);
    check("heap: more than there is gives null", bootshow::memget(0xFFFF) == nullptr);
    char* p = new char[hugebytes];
    check("new: too large gives null", p == nullptr);
    delete[] p;
    int* q = new int(7);
    check("new: a small object", q != nullptr && *q == 7);
    delete q;
}

void maths() {
    check("sin", near(bootshow::sin(one), 0.8414709848078965));
    check("cos", near(bootshow::cos(one), 0.5403023058681398));
    check("sqrt", near(bootshow::sqrt(two), 1.4142135623730951));
    check("fabs", bootshow::fabs(-one - half) == 1.5 && bootshow::fabs(half) == 0.5);
    check("floor", bootshow::floor(-two - half) == -3.0 && bootshow::floor(two + half) == 2.0 &&
                       bootshow::floor(-two) == -2.0 && bootshow::floor(half) == 0.0);
    check("fmod", bootshow::fmod(100.25 * one, 3 * one) == 1.25 && bootshow::fmod(-7.5 * one, two) == -1.5 &&
                      bootshow::fmod(5 * one, 0.75 * one) == 0.5);
    // Truncation toward zero, as a conversion to an integer is.
    volatile double x = -2.75;
    check("double to int16", (int16_t)x == -2 && (int16_t)(x * -one) == 2);
}

void division() {
    check("__udivdi3", big / divisor == 0x100005b00205ull);
    check("__umoddi3", big % divisor == 0xa497);
    volatile int64_t negative = -(int64_t)big;
    volatile int64_t d = (int64_t)divisor;
    check("__divdi3", (uint64_t)(negative / d) == 0xffffeffffa4ffdfbull);
    check("__moddi3", (uint64_t)(negative % d) == 0xffffffffffff5b69ull);
}

void strings() {
    // Counts above 32767 too: the string instructions count in CX.
    memset(area, 0x5A, 40003);
    bool set = area[40003] == 0;
    for (size_t i = 0; i < 40003; i++) set = set && area[i] == 0x5A;
    check("memset", set);
    for (size_t i = 0; i < sizeof area; i++) area[i] = (char)(i * 7);
    memcpy(area + 20003, area, 20001);
    bool copied = area[20002] == (char)(20002 * 7);
    for (size_t i = 0; i < 20001; i++) copied = copied && area[20003 + i] == (char)(i * 7);
    check("memcpy", copied);
    for (size_t i = 0; i < sizeof area; i++) area[i] = (char)(i * 7);
    memmove(area + 3, area, 30001);  // upwards, overlapping
    bool up = true;
    for (size_t i = 0; i < 30001; i++) up = up && area[i + 3] == (char)(i * 7);
    memmove(area, area + 3, 30001);  // and back down
    bool down = true;
    for (size_t i = 0; i < 30001; i++) down = down && area[i] == (char)(i * 7);
    check("memmove", up && down);
    check("memcmp", memcmp("abc", "abd", 3) < 0 && memcmp("abd", "abc", 3) > 0 && memcmp("ab", "ab", 2) == 0);
    check("strcmp", bootshow::strcmp("Q.RKVM", "Q.RKVM") == 0 && bootshow::strcmp("a", "ab") < 0 &&
                        bootshow::strcmp("b", "a") > 0 && bootshow::strcmp("\x80", "a") > 0);
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    errorf("argc=%d\n", argc);
    for (int i = 0; i < argc; i++) errorf("argv[%d]=[%s]\n", i, argv[i]);
    errorf("VESA Mode [%04x] - Not available.\n", bootshow::kVesaMode);
    errorf("VESA Winsize [%d Kb] - .\n", (int16_t)32);
    errorf("[%d] [%d] [%u] [%x] [%5d] [%-5d|] [%05d] [%s] [%c] [%%]\n", -32768, 2147483647, 4000000000u, 0xBEEFu,
           42, 42, -42, "text", 'c');
    heap();
    maths();
    division();
    strings();
    return failures;
}
