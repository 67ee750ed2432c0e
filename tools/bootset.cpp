// bootset: the settings of a BOOTSHOW.IMG (or of the BOOTSHOW.ISO that
// carries one), shown or changed in place.
//
//   bootset IMAGE                       the settings, one a line
//   bootset IMAGE [--tail=TEXT] [--font=on|off] [--pace=auto|port|timer] [--record=on|off]
//
// --tail is the command tail the program gets (its options: /B /K2 /P /W,
// ...; empty for none); --font turns the DOS/V font service on or off;
// --pace says where the program's retrace comes from; --record makes the
// image leave the test record at 1 MB when the program ends. Everything is
// checked before the one sector is written back.
//
//   bootset .../EFI/BOOT/BOOTSHOW.CFG [--tail=TEXT]
//
// shows or writes the one line of BOOTSHOW.EFI's settings file, its
// command tail (on a mounted stick, or copied with mtools).
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/boot/layout.h"
#include "src/common/printable.h"

namespace {

const char kUsageLine[] = "usage: bootset IMAGE [--tail=TEXT] [--font=on|off] [--pace=auto|port|timer] [--record=on|off]\n";
const char kHelp[] =
    "Shows the settings of a BOOTSHOW.IMG (or of the BOOTSHOW.ISO that carries one), or changes them in place:\n"
    "  --tail=TEXT             the command tail BOOTSHOW.COM gets (at most 125 bytes of 0x20 to 0x7E)\n"
    "  --font=on|off           the DOS/V font service from the image's glyph tables\n"
    "  --pace=auto|port|timer  the program's retrace: the VGA's where it keeps time (auto), the VGA's, or the PIT's\n"
    "  --record=on|off         the test record at 1 MB when the program ends\n"
    "A path ending in .CFG is BOOTSHOW.EFI's settings file: --tail alone shows or writes its one line.\n"
    "Exit status: 0 done, 64 a bad option or value, 65 not such an image or damaged settings,\n"
    "66 an image that cannot be opened, 74 one that cannot be written.\n";

int usage() {
    std::fputs(kUsageLine, stderr);
    return 64;
}

// Exit statuses: 64 a value that does not fit, 65 a file that is no such
// image (or whose settings are damaged), 66 an image that cannot be opened,
// 74 one that cannot be written. A refusal is one line: the values and
// paths it quotes show control bytes as \xHH.
int refuse(const std::string& why, int status = 64) {
    std::fprintf(stderr, "bootset: %s\n", common::printable(why).c_str());
    return status;
}

bool onoff(const std::string& value, uint8_t& out) {
    if (value != "on" && value != "off") return false;
    out = value == "on";
    return true;
}

bool pacename(const std::string& value, uint8_t& out) {
    for (uint8_t i = 0; i < sizeof boot::kPaceNames / sizeof *boot::kPaceNames; i++)
        if (value == boot::kPaceNames[i]) return out = i, true;
    return false;
}

// The first byte of the tail outside 0x20 to 0x7E, or -1.
long badbyte(const char* tail, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (uint8_t(tail[i]) < 0x20 || uint8_t(tail[i]) > 0x7E) return long(i);
    return -1;
}

uint16_t sectors(uint32_t bytes) { return uint16_t((bytes + boot::kSectorBytes - 1) / boot::kSectorBytes); }

// The first field of the settings that is out of range, as "name is v, not
// what fits"; empty when all are in range.
std::string damaged(const boot::Settings& s) {
    auto out = [](const char* name, long v, const std::string& fits) {
        return std::string(name) + " is " + std::to_string(v) + ", not " + fits;
    };
    const uint16_t maxresident = (0x7700 - boot::kResidentOff) / boot::kSectorBytes;
    if (s.residentsectors < 1 || s.residentsectors > maxresident)
        return out("residentsectors", s.residentsectors, "1 to " + std::to_string(maxresident));
    if (s.programlba != 2 + s.residentsectors)
        return out("programlba", s.programlba, std::to_string(2 + s.residentsectors));
    if (s.programbytes < 1 || s.programbytes > 0xFF00) return out("programbytes", s.programbytes, "1 to 65280");
    uint16_t glyphlba = uint16_t(s.programlba + sectors(s.programbytes));
    if (s.glyphlba != glyphlba) return out("glyphlba", s.glyphlba, std::to_string(glyphlba));
    if (s.glyphsectors != sectors(s.glyphbytes) || s.glyphlba + s.glyphsectors > boot::kImageSectors)
        return out("glyphsectors", s.glyphsectors, "the sectors of glyphbytes within the image");
    if (s.fontservice > 1) return out("fontservice", s.fontservice, "0 or 1");
    if (s.record > 1) return out("record", s.record, "0 or 1");
    if (s.pace > boot::kPaceTimer) return out("pace", s.pace, "0 to 2");
    if (s.taillength > boot::kTailMax) return out("taillength", s.taillength, "0 to " + std::to_string(boot::kTailMax));
    long bad = badbyte(s.tail, s.taillength);
    if (bad >= 0) return out(("tail's byte " + std::to_string(bad)).c_str(), uint8_t(s.tail[bad]), "0x20 to 0x7E");
    if (s.tail[s.taillength] != '\r') return out("the byte behind the tail", uint8_t(s.tail[s.taillength]), "13");
    return "";
}

// Where the floppy image lies in the file: at 0 in a BOOTSHOW.IMG; in a
// CD image, where its El Torito catalog's first entry (a 1.44 MB floppy)
// says. -1 when neither.
long imageat(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    if (size == long(boot::kImageBytes)) return 0;
    uint8_t record[boot::kCdSectorBytes], catalog[boot::kCdSectorBytes];
    auto read = [&](uint32_t sector, uint8_t* to) {
        return std::fseek(f, long(sector) * boot::kCdSectorBytes, SEEK_SET) == 0 &&
               std::fread(to, boot::kCdSectorBytes, 1, f) == 1;
    };
    auto dword = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    if (!read(boot::kBootRecordSector, record) || std::memcmp(record, boot::kBootRecordId, sizeof boot::kBootRecordId) != 0 ||
        !read(dword(record + boot::kCatalogPointerAt), catalog) || catalog[0] != 0x01 || catalog[0x1E] != 0x55 ||
        catalog[0x1F] != 0xAA || catalog[0x20] != 0x88 || catalog[0x21] != boot::kFloppyMedia)
        return -1;
    long at = long(dword(catalog + boot::kLoadRbaAt)) * boot::kCdSectorBytes;
    return at + long(boot::kImageBytes) <= size ? at : -1;
}

// BOOTSHOW.EFI's settings file (\EFI\BOOT\BOOTSHOW.CFG): one line, the command tail.
bool settingsfile(const char* path) {
    size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".cfg") == 0;
}

int settingsline(const char* path, bool settail, const std::string& text) {
    if (!settail) {
        std::FILE* f = std::fopen(path, "rb");
        if (!f) return refuse(std::string("cannot open ") + path + ": " + std::strerror(errno), 66);
        char line[256] = "";
        if (!std::fgets(line, sizeof line, f)) line[0] = 0;
        std::fclose(f);
        line[std::strcspn(line, "\r\n")] = 0;
        std::printf("tail=%s\n", line);
        return 0;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return refuse(std::string("cannot open ") + path + ": " + std::strerror(errno), 66);
    bool written = std::fprintf(f, "%s\r\n", text.c_str()) > 0;
    if (std::fclose(f) != 0 || !written) return refuse(std::string("cannot write ") + path, 74);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsageLine, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
    if (argc < 2) return usage();
    const char* path = argv[1];
    bool settail = false;
    std::string tail;
    uint8_t font = 0, pace = 0, record = 0;
    bool setfont = false, setpace = false, setrecord = false;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("--tail=", 0) == 0) {
            settail = true;
            tail = a.substr(7);
        } else if (a.rfind("--font=", 0) == 0) {
            if (!onoff(a.substr(7), font)) return refuse("--font takes on or off, not '" + a.substr(7) + "'");
            setfont = true;
        } else if (a.rfind("--pace=", 0) == 0) {
            if (!pacename(a.substr(7), pace)) return refuse("--pace takes auto, port or timer, not '" + a.substr(7) + "'");
            setpace = true;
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
    long bad = badbyte(tail.data(), tail.size());
    if (bad >= 0) {
        char why[96];
        std::snprintf(why, sizeof why, "the command tail holds the byte 0x%02X at %ld; only 0x20 to 0x7E fit",
                      uint8_t(tail[bad]), bad);
        return refuse(why);
    }

    if (settingsfile(path)) {
        if (setfont || setpace || setrecord) return refuse("a BOOTSHOW.CFG holds only the command tail (--tail)");
        return settingsline(path, settail, tail.empty() ? tail : tail.substr(1));
    }

    // A folder opens for reading on Linux, but not for writing: the same refusal either way.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return refuse(std::string("cannot open ") + path + ": " + std::strerror(EISDIR), 66);
    bool change = settail || setfont || setpace || setrecord;
    std::FILE* f = std::fopen(path, change ? "r+b" : "rb");
    if (!f) return refuse(std::string("cannot open ") + path + ": " + std::strerror(errno), 66);
    boot::Settings s{};
    long at = imageat(f);
    long settingsat = at + long(boot::kSectorBytes);
    bool image = at >= 0 && std::fseek(f, settingsat, SEEK_SET) == 0 && std::fread(&s, sizeof s, 1, f) == 1 &&
                 std::memcmp(s.magic, boot::kSettingsMagic, sizeof s.magic) == 0;
    auto give = [&](const std::string& why, int status) {
        std::fclose(f);
        return refuse(why, status);
    };
    if (!image) return give(std::string(path) + " is not a BOOTSHOW.IMG (no settings sector)", 65);
    if (s.version != boot::kSettingsVersion)
        return give(std::string(path) + " has settings of another version (" + std::to_string(s.version) + ")", 65);
    if (settail) {
        std::memset(s.tail, 0, sizeof s.tail);
        std::memcpy(s.tail, tail.data(), tail.size());
        s.tail[tail.size()] = '\r';
        s.taillength = uint8_t(tail.size());
    }
    if (setfont) s.fontservice = font;
    if (setpace) s.pace = pace;
    if (setrecord) s.record = record;
    // Checked after the change, so that a damaged tail can be written anew.
    std::string why = damaged(s);
    if (!why.empty()) return give(std::string(path) + " has damaged settings: " + why, 65);
    if (!change) {
        std::fclose(f);
        std::string text(s.tail, s.taillength);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        std::printf("tail=%s\nfont=%s\npace=%s\nrecord=%s\n", common::printable(text).c_str(),
                    s.fontservice ? "on" : "off", boot::kPaceNames[s.pace], s.record ? "on" : "off");
        return 0;
    }
    bool written = std::fseek(f, settingsat, SEEK_SET) == 0 && std::fwrite(&s, sizeof s, 1, f) == 1;
    if (std::fclose(f) != 0 || !written) return refuse(std::string("cannot write ") + path, 74);
    return 0;
}
