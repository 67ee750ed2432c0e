// The key script's parser: it needs nothing of the machine, so that it
// builds alone (the fuzz targets).
#include "common/keys.h"

#include <cctype>
#include <cstdio>

#include "common/printable.h"

namespace common {

// Gives -1 for anything but a hex digit, which the \x escape tests for. The cast to unsigned char
// matters because tolower is undefined for a negative char.
static int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

namespace {

// A cursor over the script that knows its position for messages.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    std::string& error;

    // Takes a 0-based index and reports it 1-based. It returns false so that a caller can fail and
    // return in one statement.
    bool fail(const std::string& what, size_t at) {
        error = "key script, character " + std::to_string(at + 1) + ": " + what;
        return false;
    }

    // The limit is tested after every digit, so v never grows past ten times the limit plus 9 and
    // cannot overflow its 64 bits: 4000000001 fails at its tenth digit, and an accepted value fits
    // uint32_t. The message points at the number's first digit.
    bool number(uint32_t& n) {
        size_t start = i;
        uint64_t v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 10 + uint64_t(s[i] - '0');
            if (v > kLastScriptRetrace) return fail("retrace number too large (0 to " + std::to_string(kLastScriptRetrace) + ")", start);
            i++;
        }
        if (i == start) return fail("expected a retrace number", start);
        n = uint32_t(v);
        return true;
    }

    // Entered with i on the backslash; on success i is just past the whole escape. Needing the
    // backslash before ';' and '{' lets text() take the bare ones as syntax, while '}' alone is
    // plain text.
    bool escape(std::string& out) {
        size_t at = i++;  // the backslash
        if (i >= s.size()) return fail("'\\' at the end of the script", at);
        char c = s[i++];
        switch (c) {
            case 'r': out += '\r'; return true;
            case 'b': out += '\b'; return true;
            case 'e': out += '\x1b'; return true;
            case 't': out += '\t'; return true;
            case '\\': case ';': case '{': out += c; return true;
            case 'x': {
                // Each digit has its own bounds check, so a script that ends after "\x" or "\x1"
                // fails instead of reading past the end. For "\x1b" hi is 1 and lo is 11, giving
                // 27.
                int hi = i < s.size() ? hexdigit(s[i]) : -1;
                int lo = i + 1 < s.size() ? hexdigit(s[i + 1]) : -1;
                if (hi < 0 || lo < 0) return fail("'\\x' needs two hex digits", at);
                out += char(hi * 16 + lo);
                i += 2;
                return true;
            }
        }
        return fail("unknown escape '\\" + printable(std::string(1, c)) + "'", at);
    }

    bool named(std::string& out) {
        size_t at = i;
        // The search does not stop at ';', so "{F1;5:a}" is reported as one unknown key.
        size_t close = s.find('}', i);
        if (close == std::string::npos) return fail("'{' without '}'", at);
        std::string name = s.substr(i + 1, close - i - 1);
        std::string bytes = extendedkey(name);
        if (bytes.empty()) return fail("unknown key {" + printable(name) + "}", at);
        out += bytes;
        i = close + 1;
        return true;
    }

    // Stops on the ';' without consuming it, which is left to parsekeys. An empty text is
    // accepted.
    bool text(std::string& out) {
        while (i < s.size() && s[i] != ';') {
            if (s[i] == '\\') {
                if (!escape(out)) return false;
            } else if (s[i] == '{') {
                if (!named(out)) return false;
            } else {
                out += s[i++];
            }
        }
        return true;
    }
};

}  // namespace

// An empty script succeeds with no events. On a fault, events keeps those parsed before it, so
// only a true return makes the list complete.
bool parsekeys(const std::string& script, std::vector<KeyEvent>& events, std::string& error) {
    Scanner sc{script, 0, error};
    events.clear();
    while (sc.i < script.size()) {
        KeyEvent e;
        size_t at = sc.i;  // where the event's number begins, for the message
        if (!sc.number(e.retrace)) return false;
        if (sc.i >= script.size() || script[sc.i] != ':') return sc.fail("expected ':' after the retrace number", sc.i);
        sc.i++;
        if (!sc.text(e.bytes)) return false;
        // Equal numbers pass, so "5:a;5:b" types both at retrace 5. A falling number is refused
        // because KeyScript::typedue stops at the first event not yet due.
        if (!events.empty() && e.retrace < events.back().retrace)
            return sc.fail("retrace numbers must not go down", at);
        events.push_back(e);
        // A single ';' at the end is therefore allowed: "5:a;" leaves the loop with one event.
        if (sc.i < script.size()) sc.i++;  // the ';'
    }
    return true;
}

}  // namespace common
