// The few library services the system uses, the same names on both machines.
// Linux takes them from the C++ library (src/host/rt.cpp); the DOS build
// supplies its own small versions (src/pc/dos).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifndef BOOTSHOW_DOS
#include <cmath>
#include <cstring>
#endif

namespace bootshow {

// A formatted message on the standard error stream (%d, %u, %04x, %s, %c).
void errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the program with status, output streams flushed.
[[noreturn]] void quit(int status);
// Dynamic memory for the fills' span tables; null when none can be had.
void* memget(uint16_t bytes);
void memput(void* p);

#ifdef BOOTSHOW_DOS
double sin(double x);
double cos(double x);
double sqrt(double x);
double fabs(double x);
double floor(double x);
double fmod(double x, double y);
int strcmp(const char* a, const char* b);
extern "C" void* memset(void* d, int c, size_t n);
extern "C" void* memcpy(void* d, const void* s, size_t n);
extern "C" int memcmp(const void* a, const void* b, size_t n);
#else
using std::cos;
using std::fabs;
using std::floor;
using std::fmod;
using std::memcmp;
using std::memcpy;
using std::memset;
using std::sin;
using std::sqrt;
using std::strcmp;
#endif

// A 32-bit float as it is stored: the x87 keeps excess precision in its
// registers until a value goes through memory, so a result that must be
// rounded to single precision at this point goes through a volatile.
inline float tofloat(double x) {
    volatile float f = (float)x;
    return f;
}

}  // namespace bootshow
