// Text from the command line as a message quotes it: on one line, with no
// byte that a terminal takes for a control (a newline, an escape sequence);
// those show as \xHH. Other bytes (UTF-8 names) stay as they are.
#pragma once

#include <string>

namespace common {

inline std::string printable(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) out += "\\x", out += digits[c >> 4], out += digits[c & 15];
        else out += ch;
    }
    return out;
}

}  // namespace common
