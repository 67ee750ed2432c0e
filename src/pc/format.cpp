// printf-style formatting without a C library, for the runtimes that have
// none: the DOS build's and the UEFI application's.
#include "pc/format.h"

#include <stdint.h>

namespace rt {

// Turns a format string and its arguments into text in a caller's buffer, in one pass from left to
// right. Every character, whether literal, digit, sign or padding, goes through putc, which drops
// what no longer fits, so a long result is cut short. vformat parses each conversion and hands
// numbers to putnumber; format only wraps it for a plain argument list.
static void putc(char*& out, char* end, char c) {
    if (out < end) *out++ = c;
}

// One number in base 10 or 16, padded to width with zeros or spaces.
static void putnumber(char*& out, char* end, uint32_t v, bool negative, unsigned base, int width, bool zero,
                      bool left, char letters = 'a') {
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are printed backwards; the test at the end lets 0 still
    // give one digit.
    do {
        unsigned d = v % base;
        digits[n++] = (char)(d < 10 ? '0' + d : letters + d - 10);
        v /= base;
    } while (v);
    int length = n + (negative ? 1 : 0);
    // The sign goes before zeros but after spaces: -5 in width 4 gives "-005" or "  -5".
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
    // One byte is held back for the closing zero.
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
                // Negating as unsigned also gives the right magnitude for the lowest int, where -v
                // would overflow.
                putnumber(out, end, v < 0 ? 0u - (uint32_t)v : (uint32_t)v, v < 0, 10, width, zero, left);
                break;
            }
            case 'u': putnumber(out, end, va_arg(args, unsigned), false, 10, width, zero, left); break;
            case 'x': putnumber(out, end, va_arg(args, unsigned), false, 16, width, zero, left); break;
            case 'X': putnumber(out, end, va_arg(args, unsigned), false, 16, width, zero, left, 'A'); break;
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
            // Stepping back lets the loop's p++ land on the closing zero again and not beyond it.
            case 0: p--; break;  // a lone % at the end
            // This also makes "%%" print one %; an unknown letter prints itself and takes no
            // argument.
            default: putc(out, end, *p); break;
        }
    }
    *out = 0;
    // Counts the characters stored, without the closing zero, so at most size - 1 even when text
    // was cut.
    return (size_t)(out - buf);
}

size_t format(char* buf, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = vformat(buf, size, fmt, args);
    va_end(args);
    return n;
}

}  // namespace rt
