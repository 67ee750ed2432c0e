// A headless run of the Linux program: virtual time, every picture to the
// outputs, the signals that end a run seen at every retrace.
#pragma once

#include <vector>

#include "common/virtualhost.h"
#include "host/ending.h"
#include "host/output.h"

namespace host {

class HeadlessHost : public common::VirtualHost {
public:
    using common::VirtualHost::VirtualHost;
    void addoutput(Output* out) { outputs_.push_back(out); }
    [[noreturn]] void end(int status) override { endrun(status); }

protected:
    void scanned(uint32_t n, const vpc::Picture& pic) override;

private:
    std::vector<Output*> outputs_;
};

}  // namespace host
