// The raster routines' inner loops in 16-bit assembly, for the DOS build
// only: a 386 at DOS speeds spends the emblem's frames in them. Each does
// what the C++ loop beside its caller does (fill.cpp, pixels.cpp), which
// is the reference and what the virtual PC runs; the roads comparison test
// draws the same calls with both. Display memory is written through ES or
// FS; ES is the compiled code's DS again when an asm statement ends, and
// no statement moves SP, so that its memory operands stay where GCC put
// them.
#pragma once

#ifndef BOOTSHOW_DOS
#error "raster/dos/loops.h is the DOS build's own"
#endif

#include <stdint.h>

#include "display/display.h"
#include "raster/local.h"
#include "raster/raster.h"

namespace bootshow::dosloops {

// fillwindow: n bytes (at most 65536) of the pattern from offset off of
// segment seg on: n / 4 double words with one string store, and where n is
// not a multiple of four, the last four bytes once more; fewer than four
// bytes byte by byte.
inline void storerun(uint16_t seg, uint16_t off, uint32_t n, uint32_t pattern) {
    uint32_t di = off, cx = n;
    uint16_t saved;
    // EAX: the pattern; ECX: n, then the stores; DI: the offset; BX: n mod 4.
    asm volatile(
        "movw %%es, %[saved]\n\t"
        "movw %w[seg], %%es\n\t"
        "cmpl $4, %%ecx\n\t"
        "jb 1f\n\t"
        "shrl $2, %%ecx\n\t"
        "rep stosl\n\t"
        "testw %%bx, %%bx\n\t"
        "jz 2f\n\t"
        "movl %%eax, %%es:-4(%%bx,%%di)\n\t"
        "jmp 2f\n"
        "1:\trep stosb\n"
        "2:\tmovw %[saved], %%es"
        : "+D"(di), "+c"(cx), [saved] "=m"(saved)
        : "a"(pattern), "b"((uint16_t)(n & 3)), [seg] "r"(seg)
        : "memory", "cc");
}

// hline: the run of n bytes (at least one) of colour from the draw page's
// linear offset offset on, as pixaddr computes it, where it lies whole in
// the mapped bank: the stores as storerun makes them. False, with nothing
// stored, where it lies elsewhere: the caller's road maps the bank.
inline bool spanrun(uint32_t offset, uint16_t n, uint8_t colour) {
    uint16_t ok = 0, saved;
    uint32_t di = offset;
    // EDI: the offset, its low word the window offset; EAX: its bank, then
    // the pattern; CX: the run's end, then the stores; BX: n, then n mod 4;
    // DL: the colour; SI: whether it was drawn.
    asm volatile(
        "movl %%edi, %%eax\n\t"
        "shrl $16, %%eax\n\t"
        "cmpw %[curbank], %%ax\n\t"
        "jne 3f\n\t"
        "movw %%di, %%cx\n\t"
        "addw %%bx, %%cx\n\t"
        "jc 3f\n\t"
        "movzbl %%dl, %%eax\n\t"
        "imull $0x01010101, %%eax, %%eax\n\t"
        "movw %%es, %[saved]\n\t"
        "movw %[seg], %%es\n\t"
        "movw %%bx, %%cx\n\t"
        "cmpw $4, %%cx\n\t"
        "jb 1f\n\t"
        "andw $3, %%bx\n\t"
        "shrw $2, %%cx\n\t"
        "rep stosl\n\t"
        "testw %%bx, %%bx\n\t"
        "jz 2f\n\t"
        "movl %%eax, %%es:-4(%%bx,%%di)\n\t"
        "jmp 2f\n"
        "1:\trep stosb\n"
        "2:\tmovw %[saved], %%es\n\t"
        "incw %%si\n"
        "3:"
        : "+S"(ok), "+D"(di), "+b"(n), [saved] "=m"(saved)
        : "d"(colour), [curbank] "m"(video.curbank), [seg] "m"(video.mode.WinASegment)
        : "ax", "cx", "memory", "cc");
    return ok != 0;
}

// drawtable: the rows of a span table from row on, each one run between
// its two x values in either order clipped to x = 0 ... width - 1, while
// each run lies whole in the mapped bank. base is the linear offset of
// x = 0 on the first row less that of the bank, and steps a pitch a row.
// The rows drawn: all, or up to the one whose run needs another bank (or
// crosses into it), which the caller draws.
inline uint16_t tablerows(uint16_t seg, const SpanRow* row, uint16_t rows, int32_t& base, uint16_t pitch,
                          int16_t width, uint32_t pattern) {
    uint16_t left = rows, saved;
    uint32_t si = (uint16_t)(uintptr_t)row, stepper = pitch;
    int16_t lastx = (int16_t)(width - 1);
    // SI: the row in the table; BX, DX: its two x values, then the run's
    // first x and its length less one, then BX the length mod 4; EDI: the
    // run's window offset; ECX: its last byte's offset, then the stores;
    // EAX: the pattern. In memory: base, the rows left, the page's last x.
    asm volatile(
        "movw %%es, %[saved]\n\t"
        "movw %w[seg], %%es\n"
        "1:\tmovw (%%si), %%bx\n\t"
        "movw 2(%%si), %%dx\n\t"
        "cmpw %%bx, %%dx\n\t"
        "jge 2f\n\t"
        "xchgw %%bx, %%dx\n"
        // Off the page: no run; partly: cut to it.
        "2:\tcmpw %[lastx], %%bx\n\t"
        "jg 7f\n\t"
        "testw %%dx, %%dx\n\t"
        "js 7f\n\t"
        "testw %%bx, %%bx\n\t"
        "jns 3f\n\t"
        "xorw %%bx, %%bx\n"
        "3:\tcmpw %[lastx], %%dx\n\t"
        "jle 4f\n\t"
        "movw %[lastx], %%dx\n"
        // The run's first and last byte within the window, or the caller's turn.
        "4:\tsubw %%bx, %%dx\n\t"
        "movzwl %%bx, %%edi\n\t"
        "addl %[base], %%edi\n\t"
        "cmpl $0xFFFF, %%edi\n\t"
        "ja 8f\n\t"
        "movzwl %%dx, %%ecx\n\t"
        "addl %%edi, %%ecx\n\t"
        "cmpl $0xFFFF, %%ecx\n\t"
        "ja 8f\n\t"
        // The stores, as storerun makes them.
        "movzwl %%dx, %%ecx\n\t"
        "incw %%cx\n\t"
        "cmpw $4, %%cx\n\t"
        "jb 6f\n\t"
        "movw %%cx, %%bx\n\t"
        "andw $3, %%bx\n\t"
        "shrw $2, %%cx\n\t"
        "rep stosl\n\t"
        "testw %%bx, %%bx\n\t"
        "jz 7f\n\t"
        "movl %%eax, %%es:-4(%%bx,%%di)\n\t"
        "jmp 7f\n"
        "6:\trep stosb\n"
        // The next row.
        "7:\tmovl %[pitch], %%ecx\n\t"
        "addl %%ecx, %[base]\n\t"
        "addw $4, %%si\n\t"
        "decw %[left]\n\t"
        "jnz 1b\n"
        "8:\tmovw %[saved], %%es"
        : "+S"(si), [base] "+m"(base), [left] "+m"(left), [saved] "=m"(saved)
        : "a"(pattern), [seg] "rm"(seg), [pitch] "m"(stepper), [lastx] "m"(lastx)
        : "bx", "cx", "dx", "di", "memory", "cc");
    return (uint16_t)(rows - left);
}

// fillrows: rows of n bytes (at least four) from window offset base on,
// a pitch apart, while each lies whole in the mapped bank; base is taken
// from the bank's start, as in tablerows. The rows drawn.
inline uint16_t blockrows(uint16_t seg, uint16_t rows, int32_t& base, uint16_t pitch, uint16_t n, uint32_t pattern) {
    uint16_t left = rows, saved;
    uint32_t stepper = pitch, last = (uint32_t)n - 1;
    // EDI: the row's window offset; ECX: its last byte's offset, then the
    // stores; BX: n mod 4; SI: n / 4; EAX: the pattern. In memory: base,
    // the rows left, n - 1.
    asm volatile(
        "movw %%es, %[saved]\n\t"
        "movw %w[seg], %%es\n"
        "1:\tmovl %[base], %%edi\n\t"
        "cmpl $0xFFFF, %%edi\n\t"
        "ja 3f\n\t"
        "movl %[last], %%ecx\n\t"
        "addl %%edi, %%ecx\n\t"
        "cmpl $0xFFFF, %%ecx\n\t"
        "ja 3f\n\t"
        "movw %%si, %%cx\n\t"
        "rep stosl\n\t"
        "testw %%bx, %%bx\n\t"
        "jz 2f\n\t"
        "movl %%eax, %%es:-4(%%bx,%%di)\n"
        "2:\tmovl %[pitch], %%ecx\n\t"
        "addl %%ecx, %[base]\n\t"
        "decw %[left]\n\t"
        "jnz 1b\n"
        "3:\tmovw %[saved], %%es"
        : [base] "+m"(base), [left] "+m"(left), [saved] "=m"(saved)
        : "a"(pattern), "b"((uint16_t)(n & 3)), "S"((uint16_t)(n / 4)), [seg] "d"(seg), [pitch] "m"(stepper),
          [last] "m"(last)
        : "cx", "di", "memory", "cc");
    return (uint16_t)(rows - left);
}

// walkline: the pixels of a line from window offset off on, pixels of them
// (this one included, at least one), while the steps stay in the window.
// below is the error term less count: where adding minor makes it
// non-negative, count is taken off and the step is diagonal, else straight;
// both steps are signed. Gives 0 when the last pixel is drawn, else the
// pixels left with the first of them outside the window (its offset is the
// caller's to find), and below as it is for that pixel.
inline uint16_t linepixels(uint16_t seg, uint16_t off, int16_t& below, uint16_t pixels, int16_t minor, int16_t count,
                           int32_t straight, int32_t diagonal, uint8_t ink) {
    uint32_t di = off;
    uint16_t cx = pixels;
    // AL: the ink; DI (EDI for the check): the window offset; CX: the pixels
    // left; BX: below; SI: minor. In memory: count and the two steps.
    asm volatile(
        "movw %w[seg], %%fs\n"
        "1:\tmovb %%al, %%fs:(%%di)\n\t"
        "loop 2f\n\t"
        "jmp 4f\n"
        "2:\taddw %%si, %%bx\n\t"
        "jge 3f\n\t"
        "addl %[straight], %%edi\n\t"
        "testl $0xFFFF0000, %%edi\n\t"
        "jz 1b\n\t"
        "jmp 4f\n"
        "3:\tsubw %[count], %%bx\n\t"
        "addl %[diagonal], %%edi\n\t"
        "testl $0xFFFF0000, %%edi\n\t"
        "jz 1b\n"
        "4:"
        : "+D"(di), "+c"(cx), "+b"(below)
        : "a"(ink), "S"(minor), [seg] "d"(seg), [count] "m"(count), [straight] "m"(straight),
          [diagonal] "m"(diagonal)
        : "memory", "cc");
    return cx;
}

// walkline where every step is the same (a line straight along an axis,
// or at 45 degrees): pixels pixels of it (at least one) from window offset
// off on, each step (signed) from the last, as many as stay in the window.
// Gives the pixels left, the first of them outside the window, as
// linepixels does.
inline uint16_t steadypixels(uint16_t seg, uint16_t off, uint16_t pixels, int32_t step, uint8_t ink) {
    uint32_t fits = step > 0 ? (0xFFFFu - off) / (uint32_t)step + 1 : (uint32_t)off / (uint32_t)-step + 1;
    uint16_t n = pixels < fits ? pixels : (uint16_t)fits;
    uint32_t di = off, cx = n;
    // AL: the ink; DI: the window offset; DX: the step; CX: the pixels.
    asm volatile(
        "movw %w[seg], %%fs\n"
        "1:\tmovb %%al, %%fs:(%%di)\n\t"
        "addw %%dx, %%di\n\t"
        "loop 1b"
        : "+D"(di), "+c"(cx)
        : "a"(ink), "d"((uint16_t)step), [seg] "r"(seg)
        : "memory", "cc");
    return (uint16_t)(pixels - n);
}

// edgescan, a steep edge: rows rows from the table cell at (as uint16_t a
// near address) on, x stored in each, err stepping by dx against dy and x
// by sx where it reaches dy. A count of 0 stores nothing.
inline void steepedge(int16_t* cell, uint16_t rows, int16_t x, int16_t err, int16_t dx, int16_t dy, int16_t sx) {
    uint32_t di = (uint16_t)(uintptr_t)cell;
    // DI: the cell; CX: the rows left; AX: x; BX: err; DX: dx; SI: dy. In memory: sx.
    asm volatile(
        "jcxz 3f\n"
        "1:\tmovw %%ax, (%%di)\n\t"
        "addw $4, %%di\n\t"
        "addw %%dx, %%bx\n\t"
        "cmpw %%si, %%bx\n\t"
        "jl 2f\n\t"
        "subw %%si, %%bx\n\t"
        "addw %[sx], %%ax\n"
        "2:\tloop 1b\n"
        "3:"
        : "+D"(di), "+c"(rows), "+a"(x), "+b"(err)
        : "d"(dx), "S"(dy), [sx] "m"(sx)
        : "memory", "cc");
}

// edgescan, a shallow edge: steps steps of x by sx, each x stored in the
// cell of its row, err stepping by dy against dx and the row on where it
// reaches dx. A count of 0 stores nothing.
inline void shallowedge(int16_t* cell, uint16_t steps, int16_t x, int16_t err, int16_t dx, int16_t dy, int16_t sx) {
    uint32_t di = (uint16_t)(uintptr_t)cell;
    // DI: the cell of the row in hand; CX: the steps left; AX: x; BX: err;
    // DX: dx; SI: dy. In memory: sx.
    asm volatile(
        "jcxz 3f\n"
        "1:\tmovw %%ax, (%%di)\n\t"
        "addw %[sx], %%ax\n\t"
        "addw %%si, %%bx\n\t"
        "cmpw %%dx, %%bx\n\t"
        "jl 2f\n\t"
        "subw %%dx, %%bx\n\t"
        "addw $4, %%di\n"
        "2:\tloop 1b\n"
        "3:"
        : "+D"(di), "+c"(steps), "+a"(x), "+b"(err)
        : "d"(dx), "S"(dy), [sx] "m"(sx)
        : "memory", "cc");
}

// arcwalk into a span table: the midpoint walk of radius r (x from r, y
// from 0, d from 3 - 2r, while x >= y), each step's eight points offered
// in arcwalk's order, those that the mask of the events kept stored in the
// table: the offers in pairs on one row, column 0 then 1, at rows r - x,
// r - y, r + y, r + x and at x = cx -+ y, cx -+ x, cx -+ x, cx -+ y.
inline void arctable(SpanRow* table, int16_t cx, int16_t r, const ArcEvent* events) {
    uint32_t si = (uint16_t)(3 - 2 * r), di = (uint16_t)(uintptr_t)events;
    uint16_t base = (uint16_t)(uintptr_t)table;
    uint8_t mask = 0;
    // CX: x; DX: y; SI: d; DI: the next event; BX: the row's cell; AX:
    // what is stored. In memory: the mask, r, cx and the table.
#define BOOTSHOW_ARCPAIR(bits, lo, hi, row, op, v, next)  \
    "testb $" #bits ", %[mask]\n\t"                       \
    "jz " #next "f\n\t"                                   \
    "movw %[r], %%bx\n\t"                                 \
    #op "w %%" #row ", %%bx\n\t"                          \
    "shlw $2, %%bx\n\t"                                   \
    "addw %[base], %%bx\n\t"                              \
    "testb $" #lo ", %[mask]\n\t"                         \
    "jz 9f\n\t"                                           \
    "movw %[cx], %%ax\n\t"                                \
    "subw %%" #v ", %%ax\n\t"                             \
    "movw %%ax, (%%bx)\n"                                 \
    "9:\ttestb $" #hi ", %[mask]\n\t"                     \
    "jz " #next "f\n\t"                                   \
    "movw %[cx], %%ax\n\t"                                \
    "addw %%" #v ", %%ax\n\t"                             \
    "movw %%ax, 2(%%bx)\n"                                \
    #next ":\t"
    asm volatile(
        "movw %[r], %%cx\n\t"
        "xorw %%dx, %%dx\n\t"
        "cmpw %%dx, %%cx\n\t"
        "jl 8f\n"
        "1:\tcmpw (%%di), %%dx\n\t"
        "jne 2f\n\t"
        "movb 2(%%di), %%al\n\t"
        "movb %%al, %[mask]\n\t"
        "addw $4, %%di\n"
        "2:\t"
        BOOTSHOW_ARCPAIR(0x03, 0x01, 0x02, cx, sub, dx, 3)
        BOOTSHOW_ARCPAIR(0x0C, 0x04, 0x08, dx, sub, cx, 4)
        BOOTSHOW_ARCPAIR(0x30, 0x10, 0x20, dx, add, cx, 5)
        BOOTSHOW_ARCPAIR(0xC0, 0x40, 0x80, cx, add, dx, 6)
        // The midpoint step.
        "testw %%si, %%si\n\t"
        "js 7f\n\t"
        "decw %%cx\n\t"
        "movw %%cx, %%ax\n\t"
        "shlw $2, %%ax\n\t"
        "subw %%ax, %%si\n"
        "7:\tincw %%dx\n\t"
        "movw %%dx, %%ax\n\t"
        "shlw $2, %%ax\n\t"
        "addw %%ax, %%si\n\t"
        "addw $2, %%si\n\t"
        "cmpw %%dx, %%cx\n\t"
        "jge 1b\n"
        "8:"
        : "+S"(si), "+D"(di), [mask] "+m"(mask)
        : [r] "m"(r), [cx] "m"(cx), [base] "m"(base)
        : "ax", "bx", "cx", "dx", "memory", "cc");
#undef BOOTSHOW_ARCPAIR
}

}  // namespace bootshow::dosloops
