// The key script of a run, in every shell: at the start of retrace period N
// the bytes of TEXT enter the DOS key queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {

// The latest retrace a script may name. The machine's counter stops at
// UINT32_MAX; what comes after it leaves the show room to end (about 57 days
// at 60 Hz, 3 at 1000 Hz) before the counter could reach its end.
constexpr uint32_t kLastScriptRetrace = 4000000000u;

struct KeyEvent {
    uint32_t retrace;   // delivered at the start of this retrace period
    std::string bytes;  // as the DOS console hands them out
};

// Parses "N:TEXT;N:TEXT...". On a fault returns false and says what and
// where (the 1-based character position in the script) in error.
bool parsekeys(const std::string& script, std::vector<KeyEvent>& events, std::string& error);

// The byte sequence of a named key ("F1", "Up", ...): 0 and its scan code. Empty when unknown.
std::string extendedkey(const std::string& name);

// A key script as a run plays it: each event's bytes go into the machine's
// key queue when its retrace period begins.
class KeyScript {
public:
    explicit KeyScript(std::vector<KeyEvent> events = {}) : events_(std::move(events)) {}
    // Types the events due by the start of retrace period n; false when none was.
    bool typedue(uint32_t n);
    // Nothing more to type.
    bool dry() const { return next_ == events_.size(); }

private:
    std::vector<KeyEvent> events_;
    size_t next_ = 0;
};

}  // namespace common
