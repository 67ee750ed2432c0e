// KEYFEED.COM N:TEXT ...: stays resident and types TEXT into the BIOS
// keyboard buffer right after the program's N-th keyboard flush (INT 21h
// function 0Ch), so that a key arrives when the program waits for one.
// TEXT escapes: \s space, \r Enter, \b Backspace, \\ a backslash, \xHH a byte.
#include "pc/dos/dos.h"
#include "pc/rt.h"

using bootshow::Regs;

extern "C" {
extern uint32_t keyold;
extern uint16_t keyfirst[16], keycount[16], keywords[128];
void keyhook();
extern char __resident_end[];
}

namespace {

[[noreturn]] void fail(const char* what) {
    bootshow::errorf("keyfeed: %s\n", what);
    bootshow::quit(1);
}

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The BIOS buffer holds scan code and character; DOS passes the character on.
uint16_t keyword(uint8_t c) {
    uint8_t scan = c == '\r' ? 0x1C : c == '\b' ? 0x0E : c == ' ' ? 0x39 : 0x10;
    return bootshow::word(scan, c);
}

}  // namespace

int dos::appmain(int argc, char** argv) {
    uint16_t used = 0;
    for (int i = 1; i < argc; i++) {
        const char* p = argv[i];
        int slot = 0;
        while (*p >= '0' && *p <= '9') slot = slot * 10 + (*p++ - '0');
        if (*p++ != ':' || slot < 1 || slot >= 16) fail("each argument is N:TEXT, N from 1 to 15");
        keyfirst[slot] = (uint16_t)(used * 2);
        for (; *p; p++) {
            uint8_t c = (uint8_t)*p;
            if (c == '\\') {
                char e = *++p;
                if (e == 's') c = ' ';
                else if (e == 'r') c = '\r';
                else if (e == 'b') c = '\b';
                else if (e == '\\') c = '\\';
                else if (e == 'x' && hexdigit(p[1]) >= 0 && hexdigit(p[2]) >= 0) {
                    c = (uint8_t)(hexdigit(p[1]) * 16 + hexdigit(p[2]));
                    p += 2;
                } else fail("unknown escape in TEXT");
            }
            if (used >= 128 || keycount[slot] >= 15) fail("too many keys");
            keywords[used++] = keyword(c);
            keycount[slot]++;
        }
    }

    Regs r{};
    r.ax = 0x3521;  // the vector of INT 21h, in ES:BX
    bootshow::intr(0x21, r);
    keyold = bootshow::farp(r.es, r.bx);
    r = Regs{};
    r.ax = 0x2521;  // INT 21h to DS:DX
    r.dx = (uint16_t)(uintptr_t)&keyhook;
    bootshow::intr(0x21, r);

    r = Regs{};
    r.ax = 0x3100;  // stay resident with the paragraphs up to the hook's data
    r.dx = (uint16_t)(((uintptr_t)__resident_end + 15) >> 4);
    bootshow::intr(0x21, r);
    return 1;
}
