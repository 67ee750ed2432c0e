// The C and C++ runtime of the application, over the firmware's boot
// services: memory from the pool, the string functions, the maths on the
// x87 as in the DOS build, messages on the console, the global
// constructors, and what the compiler calls by name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <new>

#include "pc/format.h"
#include "pc/x87.h"
#include "uefi/efi.h"
#include "uefi/runtime.h"

namespace efi {
Handle image;
SystemTable* st;
BootServices* bs;
}  // namespace efi

// ---- memory -------------------------------------------------------------
// Every block keeps the pool's own address in the word before it, so that
// blocks aligned beyond the pool's 8 bytes are given back the same way.

static void* poolget(size_t n, size_t align) {
    void* raw = nullptr;
    if (efi::bs->allocatepool(efi::kLoaderData, n + align + sizeof(void*), &raw) != efi::kSuccess) return nullptr;
    uintptr_t at = (uintptr_t(raw) + sizeof(void*) + align - 1) & ~uintptr_t(align - 1);
    reinterpret_cast<void**>(at)[-1] = raw;
    return reinterpret_cast<void*>(at);
}

extern "C" void* malloc(size_t n) { return poolget(n, 16); }

extern "C" void free(void* p) {
    if (p) efi::bs->freepool(static_cast<void**>(p)[-1]);
}

// The containers have no failure path: a machine without memory for them ends.
static void* mustget(size_t n, size_t align) {
    void* p = poolget(n, align);
    if (!p) uefi::fatal("BOOTSHOW: out of memory.");
    return p;
}

void* operator new(size_t n) { return mustget(n, 16); }
void* operator new[](size_t n) { return mustget(n, 16); }
void* operator new(size_t n, std::align_val_t a) { return mustget(n, size_t(a) < 16 ? 16 : size_t(a)); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }

// ---- strings ------------------------------------------------------------
// Eight bytes a step where they can: an emulator runs a string instruction
// one element at a time, and the picture's comparisons and the virtual PC's
// fills go through these for every retrace.

extern "C" void* memset(void* d, int c, size_t n) {
    void* out = d;
    uint64_t eight = 0x0101010101010101ull * uint8_t(c);
    size_t words = n / 8, rest = n % 8;
    asm volatile("rep stosq" : "+D"(d), "+c"(words) : "a"(eight) : "memory");
    asm volatile("rep stosb" : "+D"(d), "+c"(rest) : "a"(c) : "memory");
    return out;
}

extern "C" void* memcpy(void* d, const void* s, size_t n) {
    void* out = d;
    size_t words = n / 8, rest = n % 8;
    asm volatile("rep movsq" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(rest) : : "memory");
    return out;
}

extern "C" void* memmove(void* d, const void* s, size_t n) {
    if (d <= s || static_cast<const char*>(s) + n <= d) return memcpy(d, s, n);
    char* to = static_cast<char*>(d);
    const char* from = static_cast<const char*>(s);
    while (n--) to[n] = from[n];
    return d;
}

extern "C" int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t *x = static_cast<const uint8_t*>(a), *y = static_cast<const uint8_t*>(b);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t u, v;
        __builtin_memcpy(&u, x + i, 8);
        __builtin_memcpy(&v, y + i, 8);
        if (u != v) break;
    }
    for (; i < n; i++)
        if (x[i] != y[i]) return int(x[i]) - int(y[i]);
    return 0;
}

extern "C" size_t strlen(const char* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

extern "C" int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return int(uint8_t(*a)) - int(uint8_t(*b));
}

extern "C" unsigned long strtoul(const char* s, char** end, int base) {
    unsigned long v = 0;
    for (;; s++) {
        int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'z' ? *s - 'a' + 10 : *s >= 'A' && *s <= 'Z' ? *s - 'A' + 10 : 99;
        if (d >= base) break;
        v = v * unsigned(base) + unsigned(d);
    }
    if (end) *end = const_cast<char*>(s);
    return v;
}

// ---- maths: the x87's, as in the DOS build ------------------------------

double std::sin(double x) { return x87::sin(x); }
double std::cos(double x) { return x87::cos(x); }
double std::sqrt(double x) { return x87::sqrt(x); }
double std::fabs(double x) { return x87::fabs(x); }
double std::floor(double x) { return x87::floor(x); }
double std::fmod(double x, double y) { return x87::fmod(x, y); }

// ---- messages: stderr is the console -------------------------------------

struct FILE {};
static FILE console;
extern "C" FILE* const stderr = &console;

extern "C" int vfprintf(FILE*, const char* fmt, va_list args) {
    char line[256];
    size_t n = rt::vformat(line, sizeof line, fmt, args);
    uefi::print(line);
    return int(n);
}

extern "C" int fprintf(FILE* f, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = vfprintf(f, fmt, args);
    va_end(args);
    return n;
}

extern "C" int snprintf(char* buf, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = rt::vformat(buf, size, fmt, args);
    va_end(args);
    return int(n);
}

// The virtual PC ends so on a fault of its own, after its message.
extern "C" void abort() { uefi::fatal("BOOTSHOW: the virtual PC stopped."); }

// ---- what the compiler calls by name ------------------------------------

extern "C" {
int _fltused = 0;  // the image uses floating point
// A pure virtual function called: never, as no object is used while half made.
int _purecall() { abort(); }
// Global objects live as long as the image; the firmware unloads it whole.
int atexit(void (*)()) { return 0; }
}

// The global constructors: the linker sorts the .CRT$XC sections by name,
// so that the compiler's entries (.CRT$XCU) lie between these two.
using Constructor = void (*)();
__attribute__((section(".CRT$XCA"), used)) static Constructor constructorsfirst = nullptr;
__attribute__((section(".CRT$XCZ"), used)) static Constructor constructorslast = nullptr;

void uefi::construct() {
    for (Constructor* c = &constructorsfirst + 1; c < &constructorslast; c++)
        if (*c) (*c)();
}
