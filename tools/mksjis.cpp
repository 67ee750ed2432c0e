// mksjis: writes the table that turns typed characters into Shift-JIS, as a
// C++ source, at build time: for every character of the Basic Multilingual
// Plane from U+0080 up that the C library's iconv encodes as CP932 (the
// mapping the glyph tables are made from, the other way round), its code.
//
//   mksjis OUT.cpp
//
// A code below 0x100 is a single byte (the half-width katakana, or an ASCII
// byte for a character CP932 writes so), any other a lead and a trail byte.
// ASCII itself needs no table: it is its own bytes.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksjis OUT.cpp\n");
        return 64;
    }
    iconv_t cd = iconv_open("CP932", "UTF-16BE");
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "mksjis: iconv has no CP932: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<uint16_t> chars, codes;
    for (uint32_t cp = 0x80; cp <= 0xFFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // surrogates are no characters
        char in[2] = {char(cp >> 8), char(cp)};
        unsigned char out[8];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 2, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) continue;
        size_t n = sizeof out - ol;
        if (n != 1 && n != 2) continue;
        chars.push_back(uint16_t(cp));
        codes.push_back(n == 1 ? out[0] : uint16_t(out[0] << 8 | out[1]));
    }
    iconv_close(cd);

    // Written beside the target and renamed, so that a failed run leaves no half a table behind.
    std::string part = std::string(argv[1]) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "mksjis: cannot write %s\n", part.c_str());
        return 1;
    }
    std::fprintf(f,
                 "// Written by tools/mksjis from the C library's CP932 at build time; not to be edited.\n"
                 "#include \"common/sjis.h\"\n\nnamespace common {\n\n"
                 "const uint16_t sjiscount = %zu;\n\nconst uint16_t sjischars[%zu] = {",
                 chars.size(), chars.size());
    for (size_t i = 0; i < chars.size(); i++) std::fprintf(f, "%s%s0x%04X", i ? "," : "", i % 16 ? "" : "\n    ", chars[i]);
    std::fprintf(f, "};\n\nconst uint16_t sjiscodes[%zu] = {", codes.size());
    for (size_t i = 0; i < codes.size(); i++) std::fprintf(f, "%s%s0x%04X", i ? "," : "", i % 16 ? "" : "\n    ", codes[i]);
    std::fputs("};\n\n}  // namespace common\n", f);
    if (std::fclose(f) != 0 || std::rename(part.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "mksjis: cannot write %s\n", argv[1]);
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
