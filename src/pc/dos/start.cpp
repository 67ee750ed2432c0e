// The C++ side of the start-up: constructors, the command line from the
// PSP, the program name from the environment, and the exit.
#include "pc/dos/dos.h"
#include "pc/rt.h"

using bootshow::farp;

extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

namespace {

char programname[80];
char tail[128];
char* args[66];

// The environment is a run of zero-terminated strings ending in an empty
// one; after it come a word (the count of strings that follow, 1) and the
// program's path.
void readprogramname(uint16_t env) {
    if (!env) return;
    uint16_t at = 0;
    while (bootshow::peekb(farp(env, at)) || bootshow::peekb(farp(env, (uint16_t)(at + 1)))) {
        at++;
        if (at > 0x7FF0) return;  // no end within 32 KB: not an environment
    }
    at = (uint16_t)(at + 4);
    for (size_t i = 0; i + 1 < sizeof programname; i++) {
        char c = (char)bootshow::peekb(farp(env, (uint16_t)(at + i)));
        if (!c) break;
        programname[i] = c;
    }
}

// The command tail at PSP:0080: a length byte, the text, a carriage return.
// Words are separated by spaces and tabs.
int splittail(uint16_t psp) {
    uint8_t length = bootshow::peekb(farp(psp, 0x80));
    if (length > 126) length = 126;
    dos::farread(tail, farp(psp, 0x81), length);
    tail[length] = 0;
    int argc = 1;
    args[0] = programname;
    char* p = tail;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
        if (!*p) break;
        args[argc++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
    }
    args[argc] = nullptr;
    return argc;
}

}  // namespace

extern "C" [[noreturn]] void dosstart() {
    for (void (**f)() = __init_array_start; f < __init_array_end; f++) (*f)();
    uint16_t psp = dos::ourseg();
    readprogramname(dos::peekw(farp(psp, 0x2C)));
    int argc = splittail(psp);
    bootshow::quit(dos::appmain(argc, args));
}

// Global objects are never destroyed: the program ends through DOS.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
extern "C" {
void* __dso_handle;
}

// new takes from the heap and gives null when it is full (-fcheck-new).
void* operator new(size_t n) { return n < 0xFFF0 ? bootshow::memget((uint16_t)n) : nullptr; }
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { bootshow::memput(p); }
void operator delete[](void* p) noexcept { bootshow::memput(p); }
void operator delete(void* p, size_t) noexcept { bootshow::memput(p); }
void operator delete[](void* p, size_t) noexcept { bootshow::memput(p); }
