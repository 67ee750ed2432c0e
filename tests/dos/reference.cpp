// bootshow_dosref: the same run on the virtual PC, for comparison with what
// DUMP.COM reads back in DOSBox. Usage:
//   bootshow_dosref OUT [--dosv] [--font=FILE] [--keys=N:TEXT]... [--ppm=FILE] -- ARGS...
// The adapter has no DOS/V font service, as in DOSBox, unless --dosv gives
// it one (as the boot image's resident layer does); --font puts a VGA BIOS
// 8 x 16 font (4096 bytes, as DUMP.COM wrote it) in the virtual ROM.
// Keys are typed as KEYFEED.COM types them: TEXT right after the program's
// N-th keyboard flush. OUT gets DUMP.COM's layout: both pages, the DAC, the
// font, the VBE mode and the first displayed scan line. --ppm writes the
// displayed picture as the monitor shows it. Prints the retraces the run took.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "control/main.h"
#include "pc/virt/bios.h"
#include "pc/virt/vpc.h"

namespace {

constexpr int kStatusHeld = 100;  // the program held its screen for good

struct Run {
    std::string out, ppm, font;
    bool dosv = false;
    std::map<uint32_t, std::string> keys;  // by flush number
} run;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bootshow_dosref: %s\n", why.c_str());
    std::exit(64);
}

void writefile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail("cannot write " + path);
}

[[noreturn]] void finish(int status) {
    vpc::Machine& m = vpc::machine;
    std::string dump(m.vram.begin(), m.vram.begin() + 2 * vpc::kPageBytes);
    dump.append(reinterpret_cast<const char*>(m.dac), sizeof m.dac);
    dump.append(reinterpret_cast<const char*>(vpc::realmem(vpc::kRomSeg, vpc::kRomFontOff, 4096)), 4096);
    uint16_t state[2] = {uint16_t(m.vesamode ? bootshow::kVesaMode : 0xFFFF), uint16_t(m.startpending / vpc::kWidth)};
    dump.append(reinterpret_cast<const char*>(state), sizeof state);
    writefile(run.out, dump);
    if (!run.ppm.empty()) {
        std::string ppm = "P6 640 480 255\n";
        int page = vpc::shownpage();
        for (int y = 0; y < vpc::kHeight; y++)
            for (int x = 0; x < vpc::kWidth; x++)
                for (int c = 0; c < 3; c++) {
                    uint8_t v = m.dac[vpc::pagepixel(page, x, y) * 3 + c];
                    ppm += char((v << 2) | (v >> 4));
                }
        writefile(run.ppm, ppm);
    }
    std::printf("status=%d retraces=%u\n", status, m.retraces);
    std::fflush(stdout);
    std::exit(status);
}

// Virtual time, as the headless host keeps it: a wait loop's repeated poll
// skips the clock to the moment its answer can change.
class FeedHost : public vpc::Host {
public:
    static constexpr uint64_t kPollCost = 1000;
    static constexpr uint64_t kPatience = 20000000000ull;  // 20 s of waiting for a key that never comes

    uint64_t now() override { return t_; }
    void portpoll(uint64_t quiet) override {
        t_ = quiet == lastport_ ? std::max(t_ + kPollCost, quiet) : t_ + kPollCost;
        lastport_ = quiet;
    }
    void keypoll(uint64_t next) override {
        uint32_t flushes = vpc::machine.stats.keyflushes;
        auto k = run.keys.find(flushes);
        if (k != run.keys.end() && flushes != typedat_) {
            typedat_ = flushes;
            vpc::typekeys(k->second);
            return;
        }
        if (flushes != waitflush_) waitflush_ = flushes, waitsince_ = t_;
        if (t_ - waitsince_ > kPatience) fail("the program waits for a key that no --keys gives");
        t_ = next == lastkey_ ? std::max(t_ + kPollCost, next) : t_ + kPollCost;
        lastkey_ = next;
    }
    void retrace(uint32_t, const vpc::Picture&) override {}
    [[noreturn]] void end(int status) override { finish(status); }
    [[noreturn]] void hold() override {
        // A minute of holding, then the picture is what it will stay.
        for (int i = 0; i < 60; i++) {
            t_ = vpc::retracestart(vpc::machine.retraces + 1);
            vpc::advance(t_);
        }
        finish(kStatusHeld);
    }

private:
    uint64_t t_ = 0, lastport_ = 0, lastkey_ = 0, waitsince_ = 0;
    uint32_t typedat_ = ~0u, waitflush_ = ~0u;
};

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char e = text[++i];
        if (e == 's') out += ' ';
        else if (e == 'r') out += '\r';
        else if (e == 'b') out += '\b';
        else if (e == '\\') out += '\\';
        else if (e == 'x' && i + 2 < text.size()) {
            out += char(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else fail("unknown escape in --keys");
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args{"BOOTSHOW.COM"};
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--") {
            i++;
            break;
        }
        if (a == "--dosv") run.dosv = true;
        else if (a.rfind("--font=", 0) == 0) run.font = a.substr(7);
        else if (a.rfind("--ppm=", 0) == 0) run.ppm = a.substr(6);
        else if (a.rfind("--keys=", 0) == 0) {
            size_t colon = a.find(':');
            if (colon == std::string::npos) fail("--keys=N:TEXT");
            run.keys[uint32_t(std::stoul(a.substr(7, colon - 7)))] = unescape(a.substr(colon + 1));
        } else if (run.out.empty()) run.out = a;
        else fail("unknown argument " + a);
    }
    for (; i < argc; i++) args.push_back(argv[i]);
    if (run.out.empty()) fail("usage: bootshow_dosref OUT [--dosv] [--font=FILE] [--keys=N:TEXT]... [--ppm=FILE] -- ARGS...");

    FeedHost feedhost;
    vpc::Profile profile;
    profile.dosv = run.dosv;
    vpc::reset(profile, &feedhost, vpc::hertz(70));
    if (!run.font.empty()) {
        std::FILE* f = std::fopen(run.font.c_str(), "rb");
        if (!f) fail("cannot read " + run.font);
        std::vector<char> bytes(1 << 20);
        size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The whole dump of DUMP.COM, or the font alone.
        size_t at = n == 4096 ? 0 : 2 * vpc::kPageBytes + 768;
        if (n < at + 4096) fail(run.font + " holds no font");
        std::memcpy(vpc::realmem(vpc::kRomSeg, vpc::kRomFontOff, 4096), bytes.data() + at, 4096);
    }

    std::vector<char*> sysargv;
    for (std::string& a : args) sysargv.push_back(a.data());
    sysargv.push_back(nullptr);
    finish(bootshow::main(int(args.size()), sysargv.data()) & 0xFF);
}
