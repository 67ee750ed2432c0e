// libFuzzer target: the program's whole option parser, on arguments made of
// any bytes (NUL-separated), the adapter profiles, rates and scales with
// them. Options are either refused with one line that sends the terminal
// no control (printable leaves it as it is), or give settings inside the
// ranges the program takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/printable.h"
#include "common/settings.h"
#include "host/options.h"

static void refusedinoneline(const std::string& error) {
    if (error.empty() || error.find('\n') != std::string::npos || common::printable(error) != error) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"bootshow"};
    for (size_t at = 0; at <= bytes.size();) {
        size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    host::HostOptions o;
    std::string error;
    if (!host::parseoptions(int(args.size()), argv.data(), o, error)) {
        refusedinoneline(error);
    } else {
        if (o.refresh.millihertz < 1000 || o.refresh.millihertz > 1000000) std::abort();
        if (o.scale > 16) std::abort();
        if (o.recordscale < 1 || o.recordscale > 8) std::abort();
        if (o.adapter.vramkb < 640 || o.adapter.vramkb > 16384) std::abort();
        if (o.system.empty() || o.system.size() > args.size()) std::abort();
    }

    // Each argument as a profile, a rate and a scale on its own too.
    for (size_t i = 1; i < args.size(); i++) {
        vpc::Profile p;
        error.clear();
        if (!common::parseprofile(args[i], p, error)) refusedinoneline(error);
        vpc::Refresh rate{0};
        error.clear();
        if (!common::parserefresh(args[i], rate, error)) refusedinoneline(error);
        else if (rate.millihertz < 1000 || rate.millihertz > 1000000) std::abort();
        uint32_t scale = 0;
        error.clear();
        if (!common::parsescale(args[i], scale, error)) refusedinoneline(error);
        else if (scale < 1 || scale > 16) std::abort();
    }
    return 0;
}
