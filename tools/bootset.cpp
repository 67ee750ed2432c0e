// bootset: the settings of a BOOTSHOW.IMG, shown or changed in place.
//
//   bootset IMAGE                       the settings, one a line
//   bootset IMAGE [--tail=TEXT] [--font=on|off] [--record=on|off]
//
// --tail is the command tail the program gets (its options: /B /K2 /P /W,
// ...; empty for none); --font turns the DOS/V font service on or off;
// --record makes the image leave the test record at 1 MB when the program
// ends. Everything is checked before the one sector is written back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/boot/layout.h"
#include "src/common/printable.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: bootset IMAGE [--tail=TEXT] [--font=on|off] [--record=on|off]\n");
    return 64;
}

// Exit statuses: 64 a value that does not fit, 65 a file that is no such
// image, 66 an image that cannot be opened, 74 one that cannot be written.
// A refusal is one line: the values and paths it quotes show control bytes as \xHH.
int refuse(const std::string& why, int status = 64) {
    std::fprintf(stderr, "bootset: %s\n", common::printable(why).c_str());
    return status;
}

bool onoff(const std::string& value, uint8_t& out) {
    if (value != "on" && value != "off") return false;
    out = value == "on";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const char* path = argv[1];
    bool settail = false;
    std::string tail;
    uint8_t font = 0, record = 0;
    bool setfont = false, setrecord = false;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("--tail=", 0) == 0) {
            settail = true;
            tail = a.substr(7);
        } else if (a.rfind("--font=", 0) == 0) {
            if (!onoff(a.substr(7), font)) return refuse("--font takes on or off, not '" + a.substr(7) + "'");
            setfont = true;
        } else if (a.rfind("--record=", 0) == 0) {
            if (!onoff(a.substr(9), record)) return refuse("--record takes on or off, not '" + a.substr(9) + "'");
            setrecord = true;
        } else {
            return usage();
        }
    }
    // As a DOS command line gives it: a space before the text.
    if (settail && !tail.empty()) tail = " " + tail;
    if (tail.size() > boot::kTailMax)
        return refuse("the command tail has " + std::to_string(tail.size() - 1) + " characters; at most " +
                      std::to_string(boot::kTailMax - 1) + " fit");
    for (size_t i = 0; i < tail.size(); i++) {
        uint8_t c = uint8_t(tail[i]);
        if (c < 0x20 || c > 0x7E) {
            char why[96];
            std::snprintf(why, sizeof why, "the command tail holds the byte 0x%02X at %zu; only 0x20 to 0x7E fit", c, i);
            return refuse(why);
        }
    }

    bool change = settail || setfont || setrecord;
    std::FILE* f = std::fopen(path, change ? "r+b" : "rb");
    if (!f) return refuse(std::string("cannot open ") + path + ": " + std::strerror(errno), 66);
    boot::Settings s{};
    bool image = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == long(boot::kImageBytes) &&
                 std::fseek(f, boot::kSectorBytes, SEEK_SET) == 0 && std::fread(&s, sizeof s, 1, f) == 1 &&
                 std::memcmp(s.magic, boot::kSettingsMagic, sizeof s.magic) == 0;
    if (!image) {
        std::fclose(f);
        return refuse(std::string(path) + " is not a BOOTSHOW.IMG (no settings sector)", 65);
    }
    if (s.version != boot::kSettingsVersion) {
        std::fclose(f);
        return refuse(std::string(path) + " has settings of another version (" + std::to_string(s.version) + ")", 65);
    }
    if (!change) {
        std::fclose(f);
        std::string text(s.tail, s.taillength > boot::kTailMax ? boot::kTailMax : s.taillength);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        std::printf("tail=%s\nfont=%s\nrecord=%s\n", text.c_str(), s.fontservice ? "on" : "off", s.record ? "on" : "off");
        return 0;
    }
    if (settail) {
        std::memset(s.tail, 0, sizeof s.tail);
        std::memcpy(s.tail, tail.data(), tail.size());
        s.tail[tail.size()] = '\r';
        s.taillength = uint8_t(tail.size());
    }
    if (setfont) s.fontservice = font;
    if (setrecord) s.record = record;
    bool written = std::fseek(f, boot::kSectorBytes, SEEK_SET) == 0 && std::fwrite(&s, sizeof s, 1, f) == 1;
    if (std::fclose(f) != 0 || !written) return refuse(std::string("cannot write ") + path, 74);
    return 0;
}
