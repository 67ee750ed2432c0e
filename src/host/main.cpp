// bootshow for Linux: the system on the virtual PC.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "control/main.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/rt.h"

#ifndef BOOTSHOW_VERSION
#define BOOTSHOW_VERSION "0.0"
#endif

namespace {

[[noreturn]] void fail(int status, const std::string& message) {
    std::fprintf(stderr, "bootshow: %s\n", message.c_str());
    std::exit(status);
}

// The frames folder exists (or is made) and takes files.
void checkframes(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        fail(host::kStatusCantCreate, "cannot create " + dir + ": " + std::strerror(errno));
    std::string error;
    if (!host::cancreate(dir + "/000000.png", error)) fail(host::kStatusCantCreate, error);
}

}  // namespace

int main(int argc, char** argv) {
    host::HostOptions o;
    std::string error;
    if (!host::parseoptions(argc, argv, o, error)) fail(host::kStatusUsage, error);
    if (o.help) {
        std::fputs(host::helptext(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("bootshow %s\n", BOOTSHOW_VERSION);
        return 0;
    }

    std::vector<std::unique_ptr<host::Output>> outputs;
    if (!o.frames.empty()) {
        checkframes(o.frames);
        outputs.push_back(std::make_unique<host::FrameWriter>(o.frames));
    }

    host::VirtualHost machinehost(o.keys);
    for (auto& out : outputs) machinehost.addoutput(out.get());
    vpc::reset(o.adapter, &machinehost, o.refresh);
    // The keys of retrace 0 wait in the queue from power-on.
    machinehost.typeearlykeys();

    host::setending([&](int status) {
        std::fflush(stdout);
        bool ok = true;
        for (auto& out : outputs) {
            std::string why;
            if (!out->finish(vpc::machine.retraces, why)) {
                std::fprintf(stderr, "bootshow: %s\n", why.c_str());
                ok = false;
            }
        }
        std::exit(ok ? status : host::kStatusIoError);
    });

    std::vector<char*> sysargv;
    for (std::string& a : o.system) sysargv.push_back(a.data());
    sysargv.push_back(nullptr);
    int status = bootshow::main(int(sysargv.size() - 1), sysargv.data());
    host::endrun(status & 0xFF);
}
