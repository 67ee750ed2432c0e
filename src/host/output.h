// What a run makes of the pictures the display shows (the frames folder, a
// screenshot, a recording): the Linux program's hosts hand every picture to
// each output, and finish them all when the run ends.
#pragma once

#include <cstdint>
#include <string>

#include "pc/virt/vpc.h"

namespace host {

class Output {
public:
    virtual ~Output() = default;
    // The picture scanned out at the start of retrace n, while the adapter is in mode 0x101.
    virtual void picture(uint32_t n, const vpc::Picture& pic) = 0;
    // Before finish: a recording shows its last picture `retraces` retraces
    // longer than the run did (--record-hold).
    virtual void holdlast(uint32_t retraces) { (void)retraces; }
    // The run has ended after `retraces` retraces: write what remains. False, with error, on failure.
    virtual bool finish(uint32_t retraces, std::string& error) {
        (void)retraces;
        (void)error;
        return true;
    }
};

}  // namespace host
