// The system's runtime on DOS: messages on stderr, the exit, the heap for
// the span tables, the maths on the x87 and the string functions.
#include "pc/rt.h"

#include "pc/dos/dos.h"

namespace dos {

static void putc(char*& out, char* end, char c) {
    if (out < end) *out++ = c;
}

// One number in base 10 or 16, padded to width with zeros or spaces.
static void putnumber(char*& out, char* end, uint32_t v, bool negative, unsigned base, int width, bool zero,
                      bool left) {
    char digits[12];
    int n = 0;
    do {
        unsigned d = v % base;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        v /= base;
    } while (v);
    int length = n + (negative ? 1 : 0);
    if (negative && zero) putc(out, end, '-');
    if (!left)
        for (; length < width; width--) putc(out, end, zero ? '0' : ' ');
    if (negative && !zero) putc(out, end, '-');
    while (n) putc(out, end, digits[--n]);
    if (left)
        for (; length < width; width--) putc(out, end, ' ');
}

size_t vformat(char* buf, size_t size, const char* fmt, va_list args) {
    if (size == 0) return 0;
    char* out = buf;
    char* end = buf + size - 1;
    for (const char* p = fmt; *p; p++) {
        if (*p != '%') {
            putc(out, end, *p);
            continue;
        }
        p++;
        bool zero = false, left = false;
        for (;; p++) {
            if (*p == '0') zero = true;
            else if (*p == '-') left = true;
            else break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        while (*p == 'l' || *p == 'h') p++;
        if (left) zero = false;
        switch (*p) {
            case 'd':
            case 'i': {
                int v = va_arg(args, int);
                putnumber(out, end, v < 0 ? 0u - (uint32_t)v : (uint32_t)v, v < 0, 10, width, zero, left);
                break;
            }
            case 'u': putnumber(out, end, va_arg(args, unsigned), false, 10, width, zero, left); break;
            case 'x': putnumber(out, end, va_arg(args, unsigned), false, 16, width, zero, left); break;
            case 'c': putc(out, end, (char)va_arg(args, int)); break;
            case 's': {
                const char* s = va_arg(args, const char*);
                int n = 0;
                while (s[n]) n++;
                if (!left)
                    for (; n < width; width--) putc(out, end, ' ');
                while (*s) putc(out, end, *s++);
                if (left)
                    for (; n < width; width--) putc(out, end, ' ');
                break;
            }
            case 0: p--; break;  // a lone % at the end
            default: putc(out, end, *p); break;
        }
    }
    *out = 0;
    return (size_t)(out - buf);
}

size_t format(char* buf, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = vformat(buf, size, fmt, args);
    va_end(args);
    return n;
}

bool writehandle(uint16_t handle, const void* data, uint16_t n) {
    bootshow::Regs r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = n;
    r.dx = (uint16_t)(uintptr_t)data;  // DS:DX, and DS is ours
    bootshow::intr(0x21, r);
    return !r.carry && r.ax == n;
}

void writetext(uint16_t handle, const char* text, size_t n) {
    size_t from = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] != '\n') continue;
        writehandle(handle, text + from, (uint16_t)(i - from));
        writehandle(handle, "\r\n", 2);
        from = i + 1;
    }
    writehandle(handle, text + from, (uint16_t)(n - from));
}

}  // namespace dos

namespace bootshow {

void errorf(const char* fmt, ...) {
    char line[160];
    va_list args;
    va_start(args, fmt);
    size_t n = dos::vformat(line, sizeof line, fmt, args);
    va_end(args);
    dos::writetext(2, line, n);
}

void quit(int status) {
    Regs r{};
    r.ax = (uint16_t)(0x4C00 | (status & 0xFF));
    intr(0x21, r);
    for (;;) {
    }
}

// ---- the heap ----------------------------------------------------------
// Blocks follow each other from the end of .bss to the stack reserve, each
// behind a header word: its length in bytes with the header, bit 0 set
// while it is in use. Free neighbours are joined as memget walks past them.

extern "C" char __heap_start[], __heap_end[];

static uint16_t* heapfirst() { return (uint16_t*)__heap_start; }

// The heap's end, rounded down so that it holds whole four-byte units.
static uint16_t* heapend() { return (uint16_t*)(__heap_start + ((__heap_end - __heap_start) & ~3)); }

static uint16_t* heapnext(uint16_t* block) { return (uint16_t*)((char*)block + (*block & ~1u)); }

static bool heapready;

// The heap lies past .bss, where the loader left whatever was there.
static void heapinit() {
    if (heapready) return;
    *heapfirst() = (uint16_t)((char*)heapend() - __heap_start);
    heapready = true;
}

void* memget(uint16_t bytes) {
    heapinit();
    uint32_t want = ((uint32_t)bytes + 2 + 3) & ~3u;
    uint16_t* end = heapend();
    for (uint16_t* b = heapfirst(); b < end; b = heapnext(b)) {
        if (*b & 1) continue;
        for (uint16_t* n = heapnext(b); n < end && !(*n & 1); n = heapnext(b)) *b = (uint16_t)(*b + *n);
        if (*b < want) continue;
        if (*b - want >= 8) {
            uint16_t* rest = (uint16_t*)((char*)b + want);
            *rest = (uint16_t)(*b - want);
            *b = (uint16_t)want;
        }
        *b |= 1;
        return b + 1;
    }
    return nullptr;
}

void memput(void* p) {
    if (p) ((uint16_t*)p)[-1] &= (uint16_t)~1u;
}

// ---- maths on the x87 --------------------------------------------------

double sin(double x) {
    asm("fsin" : "+t"(x));
    return x;
}

double cos(double x) {
    asm("fcos" : "+t"(x));
    return x;
}

double sqrt(double x) {
    asm("fsqrt" : "+t"(x));
    return x;
}

double fabs(double x) {
    asm("fabs" : "+t"(x));
    return x;
}

// frndint with the rounding control set to round down.
double floor(double x) {
    uint16_t saved, down;
    asm volatile("fnstcw %0" : "=m"(saved));
    down = (uint16_t)((saved & ~0x0C00u) | 0x0400u);
    asm volatile("fldcw %0" : : "m"(down));
    asm volatile("frndint" : "+t"(x));
    asm volatile("fldcw %0" : : "m"(saved));
    return x;
}

// fprem reduces by at most 2^63 a step: repeat while C2 says it is partial.
double fmod(double x, double y) {
    asm("1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x0400, %%ax\n\tjnz 1b" : "+t"(x) : "u"(y) : "ax");
    return x;
}

int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return (int)(uint8_t)*a - (int)(uint8_t)*b;
}

}  // namespace bootshow
