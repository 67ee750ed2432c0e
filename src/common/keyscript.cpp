// A key script as a run plays it, into the machine's key queue.
#include "common/keys.h"

#include "pc/virt/vpc.h"

namespace common {

bool KeyScript::typedue(uint32_t n) {
    bool typed = false;
    for (; next_ < events_.size() && events_[next_].retrace <= n; next_++, typed = true) vpc::typekeys(events_[next_].bytes);
    return typed;
}

}  // namespace common
