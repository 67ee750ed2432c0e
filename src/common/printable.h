// Text from the command line as a message quotes it: on one line, with no
// byte that a terminal takes for a control (a newline, an escape sequence, a
// C1 control such as CSI, a bidirectional override that turns the rest of
// the line around); those show as \xHH, every byte of them. So does every
// byte that is not part of well-formed UTF-8 (a lone 0x9B is CSI to a
// terminal that reads 8-bit controls). UTF-8 names stay as they are.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point; 0 where the byte there starts none.
inline size_t utf8at(const std::string& text, size_t i, uint32_t& code) {
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned lead = byte(i);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                    : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return 0;
    // The second byte's range excludes the overlong forms, the surrogates and what lies past U+10FFFF.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; k++) {
        unsigned b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
        code = code << 6 | (b & 0x3F);
    }
    return length;
}

// C0 and DEL, C1, and Unicode's bidirectional controls (ALM, LRM, RLM, the
// embeddings and overrides, the isolates).
inline bool controlcode(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

inline std::string printable(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t length = utf8at(text, i, code);
        bool shown = length > 0 && !controlcode(code);
        if (length == 0) length = 1;
        for (size_t end = i + length; i < end; i++) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (shown) out += text[i];
            else out += "\\x", out += digits[c >> 4], out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace common
