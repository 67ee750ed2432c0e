// The virtual PC's memory, retrace clock and scanout.
#include "pc/virt/vpc.h"

#include <algorithm>
#include <cstring>

#include "pc/virt/bios.h"

namespace vpc {

Machine machine;

void reset(const Profile& profile, Host* host, Refresh refresh) {
    Machine& m = machine;
    m.profile = profile;
    m.host = host;
    m.refresh = refresh;
    m.mem.assign(1u << 20, 0);
    m.vram.assign(size_t(profile.vramkb) * 1024, 0);
    m.winbase = 0;
    m.startpending = m.startshown = 0;
    m.vesamode = false;
    m.drawn = true;
    m.retraces = 0;
    m.keys.clear();
    m.keysread = 0;
    installrom();
    setbiosmode(3);
    m.stats = Stats{};
}

static constexpr uint64_t kPicoPerSecond = 1000000000000ull;  // ns per second, times 1000 for millihertz

// n * 10^12 / millihertz in two parts, so that nothing overflows 64 bits
// (for every n up to 2^33 and more at 1 Hz or faster).
uint64_t retracetime(uint64_t n, Refresh rate) {
    uint64_t mhz = rate.millihertz;
    return n / mhz * kPicoPerSecond + n % mhz * kPicoPerSecond / mhz;
}

uint64_t frameperiod() { return kPicoPerSecond / machine.refresh.millihertz; }

uint64_t retracestart(uint64_t n) { return retracetime(n, machine.refresh); }

// The vertical sync pulse lasts two of the frame's 525 scan lines (about 64 us at 60 Hz).
uint64_t retracelength() { return frameperiod() * 2 / 525; }

uint32_t retracesbegun(uint64_t t) {
    uint64_t mhz = machine.refresh.millihertz;
    uint32_t n = uint32_t(t / kPicoPerSecond * mhz + t % kPicoPerSecond * mhz / kPicoPerSecond);
    while (n < UINT32_MAX && retracestart(n + 1) <= t) n++;  // retracestart rounds down
    return n;
}

bool inretrace(uint64_t t) {
    uint32_t n = retracesbegun(t);
    return n >= 1 && t < retracestart(n) + retracelength();
}

static void scanout() {
    Machine& m = machine;
    Picture pic{nullptr, m.dac, nextpicturechanges()};
    m.startshown = m.startpending;
    m.drawn = false;
    if (m.vesamode && m.startshown + kPageBytes <= m.vram.size()) pic.pixels = &m.vram[m.startshown];
    m.host->retrace(m.retraces, pic);
}

void advance(uint64_t t) {
    while (machine.retraces < UINT32_MAX && retracestart(uint64_t(machine.retraces) + 1) <= t) {
        machine.retraces++;
        scanout();
    }
}

uint8_t vrambyte(uint32_t offset) { return offset < machine.vram.size() ? machine.vram[offset] : 0; }

uint8_t pagepixel(int page, int x, int y) {
    return vrambyte(uint32_t(page) * kPageBytes + uint32_t(y) * kWidth + uint32_t(x));
}

int shownpage() { return machine.startshown >= kPageBytes ? 1 : 0; }

bool nextpicturechanges() { return machine.drawn || machine.startpending != machine.startshown; }

uint32_t retraces() { return machine.retraces; }

uint32_t keysread() { return machine.keysread; }
uint32_t keyflushes() { return machine.stats.keyflushes; }
bool vesamode() { return machine.vesamode; }

void typekeys(const std::string& bytes) {
    for (char c : bytes) machine.keys.push_back(uint8_t(c));
}

}  // namespace vpc
