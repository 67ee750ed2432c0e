// mkglyphs: writes the glyph tables of the DOS/V font service, from GNU
// Unifont's hex files, at build time: as a C++ source for the virtual PC, or
// with --image as the binary tables that the boot image's resident layer
// loads into conventional memory.
//
//   mkglyphs [--image] OUT JAPANESE.hex BASE.hex [--text-of SOURCE.cpp...]
//
// The binary tables (all words little-endian):
//   +0     256 x 16 bytes: the single-byte glyphs, zero for a code without one
//   +4096  a word: the number n of double-byte glyphs
//   +4098  n words: their codes, ascending
//   then zeros up to a multiple of 16 bytes, so that the bitmaps begin on a
//   paragraph: n x 32 bytes, the double-byte glyphs in the order of the codes.
//
// Single-byte codes: 0x20 to 0x7E are ASCII, 0xA1 to 0xDF the half-width
// katakana U+FF61 to U+FF9F; every other single-byte code has no glyph.
// Double-byte codes: every lead byte (0x81-0x9F, 0xE0-0xFC) with every trail
// byte (0x40-0x7E, 0x80-0xFC), turned into Unicode by the C library's iconv
// as CP932. A code that iconv does not decode, or whose character has a glyph
// in neither font, is left out of the table (the service draws a hollow box).
// A glyph is taken from the Japanese variant first, else from the base font.
// A double-byte character whose glyph is 8 wide is centred in the 16-wide
// cell; box drawing and block elements (U+2500-U+259F) have their edge
// columns carried out to the cell's edges, so that lines still join.
//
// With --text-of, the double-byte table keeps only the codes that occur in
// the string literals of the sources named: what the program can draw. The
// page's build takes that, so that it downloads no glyphs it never shows.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Glyph {
    int width = 0;  // 8 or 16
    uint8_t bytes[32] = {};
};

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the glyphs of the Basic Multilingual Plane that `font` does not have yet.
bool readhex(const char* path, std::map<uint16_t, Glyph>& font) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "mkglyphs: cannot read %s\n", path);
        return false;
    }
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        unsigned long cp = std::strtoul(line.substr(0, colon).c_str(), nullptr, 16);
        std::string hex = line.substr(colon + 1);
        while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
        if (hex.size() != 32 && hex.size() != 64) {
            std::fprintf(stderr, "mkglyphs: %s:%d: a glyph of %zu digits\n", path, lineno, hex.size());
            return false;
        }
        if (cp > 0xFFFF || font.count(uint16_t(cp))) continue;
        Glyph g;
        g.width = hex.size() == 32 ? 8 : 16;
        for (size_t i = 0; i < hex.size() / 2; i++) {
            int hi = hexdigit(hex[2 * i]), lo = hexdigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                std::fprintf(stderr, "mkglyphs: %s:%d: not a hex digit\n", path, lineno);
                return false;
            }
            g.bytes[i] = uint8_t(hi << 4 | lo);
        }
        font[uint16_t(cp)] = g;
    }
    return true;
}

// An 8-wide glyph in a 16-wide cell: centred, with four columns either side.
void widen(const Glyph& g, uint16_t cp, uint8_t out[32]) {
    bool joins = cp >= 0x2500 && cp <= 0x259F;
    for (int row = 0; row < 16; row++) {
        uint8_t b = g.bytes[row];
        uint16_t bits = uint16_t(b << 4);
        if (joins) {
            if (b & 0x80) bits |= 0xF000;
            if (b & 0x01) bits |= 0x000F;
        }
        out[2 * row] = uint8_t(bits >> 8);
        out[2 * row + 1] = uint8_t(bits);
    }
}

// The Unicode character of one CP932 code, or 0 when iconv does not decode it.
uint16_t decode(iconv_t cd, uint8_t lead, uint8_t trail) {
    char in[2] = {char(lead), char(trail)};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || sizeof out - ol != 2) return 0;
    uint16_t cp = uint16_t(out[0] << 8 | out[1]);
    return cp >= 0xD800 && cp <= 0xDFFF ? 0 : cp;
}

bool islead(int c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The bytes of the string literals of a C++ source, escapes decoded, each
// literal on its own (a double-byte character never spans two of them).
bool literals(const char* path, std::vector<std::string>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkglyphs: cannot read %s\n", path);
        return false;
    }
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < s.size(); i++) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) break;
            i++;
        } else if (s[i] == '\'') {  // a character literal: '"' is no string
            for (i++; i < s.size() && s[i] != '\''; i++)
                if (s[i] == '\\') i++;
        } else if (s[i] == '"') {
            std::string text;
            for (i++; i < s.size() && s[i] != '"'; i++) {
                if (s[i] != '\\' || i + 1 >= s.size()) {
                    text += s[i];
                    continue;
                }
                char c = s[++i];
                if (c == 'x') {
                    int v = 0;
                    while (i + 1 < s.size() && hexdigit(s[i + 1]) >= 0) v = v * 16 + hexdigit(s[++i]);
                    text += char(v);
                } else if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; n++)
                        v = v * 8 + (s[++i] - '0');
                    text += char(v);
                } else {
                    text += c;  // \n, \" and the like: no double-byte code either way
                }
            }
            out.push_back(text);
        }
    }
    return true;
}

// The double-byte codes in the string literals of the sources.
bool textcodes(char** sources, int count, std::set<uint16_t>& codes) {
    for (int a = 0; a < count; a++) {
        std::vector<std::string> texts;
        if (!literals(sources[a], texts)) return false;
        for (const std::string& t : texts)
            for (size_t i = 0; i + 1 < t.size(); i++)
                if (islead(uint8_t(t[i]))) codes.insert(uint16_t(uint8_t(t[i]) << 8 | uint8_t(t[i + 1]))), i++;
    }
    return true;
}

void putbytes(std::FILE* f, const uint8_t* b, int n) {
    std::fputs("{", f);
    for (int i = 0; i < n; i++) std::fprintf(f, "%s0x%02X", i ? "," : "", b[i]);
    std::fputs("}", f);
}


typedef uint8_t SbcsTable[256][16];

// Written beside the target and renamed, so that a failed run leaves no half a table behind.
std::FILE* openpart(const std::string& part) {
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) std::fprintf(stderr, "mkglyphs: cannot write %s\n", part.c_str());
    return f;
}

bool finish(std::FILE* f, const std::string& part, const char* out, bool whole = true) {
    if (std::fclose(f) != 0 || !whole || std::rename(part.c_str(), out) != 0) {
        std::fprintf(stderr, "mkglyphs: cannot write %s\n", out);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

bool writesource(const char* out, const SbcsTable& sbcs, const bool sbcshas[256], const std::vector<uint16_t>& codes,
                 const std::vector<Glyph>& glyphs, int narrow, int undecoded, int unglyphed, bool subset) {
    std::string part = std::string(out) + ".part";
    std::FILE* f = openpart(part);
    if (!f) return false;
    std::fprintf(f,
                 "// Written by tools/mkglyphs from GNU Unifont at build time; not to be edited.\n"
                 "// %zu double-byte glyphs (%d of them widened from 8 columns); %d codes not decoded,\n"
                 "// %d decoded without a glyph.%s\n"
                 "#include \"pc/virt/glyphtables.h\"\n\nnamespace vpc {\n\n",
                 codes.size(), narrow, undecoded, unglyphed,
                 subset ? "\n// Only the double-byte codes of the program's own text." : "");
    std::fputs("const bool sbcshas[256] = {", f);
    for (int code = 0; code < 256; code++) std::fprintf(f, "%s%s%d", code ? "," : "", code % 32 ? "" : "\n    ", sbcshas[code]);
    std::fputs("};\n\nconst uint8_t sbcsbitmaps[256][16] = {\n", f);
    for (int code = 0; code < 256; code++) {
        std::fputs("    ", f);
        putbytes(f, sbcs[code], 16);
        std::fprintf(f, ",  // %02X\n", code);
    }
    // An array holds at least one element: a table without codes has one unused.
    size_t size = std::max<size_t>(codes.size(), 1);
    std::fprintf(f, "};\n\nconst uint16_t dbcscount = %zu;\n\nconst uint16_t dbcscodes[%zu] = {", codes.size(), size);
    for (size_t i = 0; i < codes.size(); i++) std::fprintf(f, "%s%s0x%04X", i ? "," : "", i % 16 ? "" : "\n    ", codes[i]);
    std::fprintf(f, "};\n\nconst uint8_t dbcsbitmaps[%zu][32] = {\n", size);
    for (size_t i = 0; i < codes.size(); i++) {
        std::fputs("    ", f);
        putbytes(f, glyphs[i].bytes, 32);
        std::fprintf(f, ",  // %04X\n", codes[i]);
    }
    std::fputs("};\n\n}  // namespace vpc\n", f);
    return finish(f, part, out);
}

// The binary tables of the boot image, laid out as the header comment says.
bool writeimage(const char* out, const SbcsTable& sbcs, const std::vector<uint16_t>& codes,
                const std::vector<Glyph>& glyphs) {
    std::string bytes(reinterpret_cast<const char*>(sbcs), sizeof(SbcsTable));
    auto word = [&bytes](uint16_t w) { bytes += char(w & 0xFF), bytes += char(w >> 8); };
    word(uint16_t(codes.size()));
    for (uint16_t code : codes) word(code);
    bytes.resize((bytes.size() + 15) / 16 * 16, '\0');
    for (const Glyph& g : glyphs) bytes.append(reinterpret_cast<const char*>(g.bytes), 32);
    std::string part = std::string(out) + ".part";
    std::FILE* f = openpart(part);
    if (!f) return false;
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return finish(f, part, out, whole);
}

}  // namespace

int main(int argc, char** argv) {
    bool image = argc > 1 && std::strcmp(argv[1], "--image") == 0;
    char** files = argv + (image ? 2 : 1);
    int rest = argc - int(files - argv) - 3;  // after OUT and the two fonts
    if (rest < 0 || (rest > 0 && std::strcmp(files[3], "--text-of") != 0)) {
        std::fprintf(stderr, "usage: mkglyphs [--image] OUT JAPANESE.hex BASE.hex [--text-of SOURCE.cpp...]\n");
        return 64;
    }
    const char* out = files[0];
    // The double-byte codes that the text of the sources holds, when they are named.
    bool subset = rest > 0;
    std::set<uint16_t> drawn;
    if (subset && !textcodes(files + 4, rest - 1, drawn)) return 1;
    std::map<uint16_t, Glyph> font;
    if (!readhex(files[1], font) || !readhex(files[2], font)) return 1;

    // Single-byte glyphs, 8 x 16.
    SbcsTable sbcs = {};
    bool sbcshas[256] = {};
    for (int code = 0; code < 256; code++) {
        uint16_t cp = 0;
        if (code >= 0x20 && code <= 0x7E) cp = uint16_t(code);
        if (code >= 0xA1 && code <= 0xDF) cp = uint16_t(0xFF61 + code - 0xA1);
        if (!cp) continue;
        auto it = font.find(cp);
        if (it == font.end() || it->second.width != 8) {
            std::fprintf(stderr, "mkglyphs: no 8 x 16 glyph for U+%04X (code %02X)\n", cp, code);
            return 1;
        }
        std::memcpy(sbcs[code], it->second.bytes, 16);
        sbcshas[code] = true;
    }

    // Double-byte glyphs, 16 x 16, in ascending code order.
    iconv_t cd = iconv_open("UTF-16BE", "CP932");
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "mkglyphs: iconv has no CP932: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<uint16_t> codes;
    std::vector<Glyph> glyphs;
    int undecoded = 0, unglyphed = 0, narrow = 0;
    for (int lead = 0x81; lead <= 0xFC; lead++) {
        if (!islead(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            if (trail == 0x7F) continue;
            if (subset && !drawn.count(uint16_t(lead << 8 | trail))) continue;
            uint16_t cp = decode(cd, uint8_t(lead), uint8_t(trail));
            if (!cp) { undecoded++; continue; }
            auto it = font.find(cp);
            if (it == font.end()) { unglyphed++; continue; }
            Glyph g;
            g.width = 16;
            if (it->second.width == 16) std::memcpy(g.bytes, it->second.bytes, 32);
            else widen(it->second, cp, g.bytes), narrow++;
            codes.push_back(uint16_t(lead << 8 | trail));
            glyphs.push_back(g);
        }
    }
    iconv_close(cd);

    bool written = image ? writeimage(out, sbcs, codes, glyphs)
                         : writesource(out, sbcs, sbcshas, codes, glyphs, narrow, undecoded, unglyphed, subset);
    return written ? 0 : 1;
}
