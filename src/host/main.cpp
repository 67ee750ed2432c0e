// bootshow for Linux: the system on the virtual PC.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "control/main.h"
#include "host/gif.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/realtime.h"
#include "host/rt.h"
#include "host/signals.h"
#include "host/window.h"

#ifndef BOOTSHOW_VERSION
#define BOOTSHOW_VERSION "0.0"
#endif

#if defined(__SANITIZE_ADDRESS__)
// The desktop's libraries keep some memory for the whole process, which the
// leak checker of a sanitizer build would count against us.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libSDL2-2.0.so\nleak:libwayland-client.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

// Where a run without a display and without outputs leaves its show.
const char kDefaultRecord[] = "bootshow.gif";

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

void checkfile(const std::string& path) {
    std::string error;
    if (!host::cancreate(path, error)) fail(host::kStatusCantCreate, error);
}

std::string absolute(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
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

    // Every output is checked before anything is drawn or a window opens.
    std::vector<std::unique_ptr<host::Output>> outputs;
    host::GifRecorder* gif = nullptr;
    auto addrecord = [&] {
        checkfile(o.record);
        auto recorder = std::make_unique<host::GifRecorder>(o.record, o.refresh);
        gif = recorder.get();
        outputs.push_back(std::move(recorder));
    };
    if (!o.record.empty()) addrecord();
    if (!o.screenshot.empty()) {
        checkfile(o.screenshot);
        outputs.push_back(std::make_unique<host::Screenshot>(o.screenshot));
    }
    if (!o.frames.empty()) {  // last: it makes the folder
        checkframes(o.frames);
        outputs.push_back(std::make_unique<host::FrameWriter>(o.frames));
    }

    bool windowed = false;
    if (!o.headless) {
        std::string why;
        windowed = host::startdesktop(why);
        if (!windowed && !why.empty()) std::fprintf(stderr, "bootshow: no window (%s): playing headless\n", why.c_str());
    }
    // Without a display and without outputs the show goes into a GIF.
    bool defaultrecord = !windowed && !o.headless && outputs.empty();
    if (defaultrecord) {
        o.record = kDefaultRecord;
        addrecord();
    }

    std::unique_ptr<host::Window> window;
    std::unique_ptr<vpc::Host> machinehost;
    if (windowed) {
        window = std::make_unique<host::Window>(o.scale, o.fullscreen);
        auto realtime = std::make_unique<host::RealTimeHost>(window.get(), o.keys);
        for (auto& out : outputs) realtime->addoutput(out.get());
        vpc::reset(o.adapter, realtime.get(), o.refresh);
        realtime->typeearlykeys();  // the keys of retrace 0 wait in the queue from power-on
        machinehost = std::move(realtime);
    } else {
        auto virtualtime = std::make_unique<host::VirtualHost>(o.keys);
        for (auto& out : outputs) virtualtime->addoutput(out.get());
        vpc::reset(o.adapter, virtualtime.get(), o.refresh);
        virtualtime->typeearlykeys();
        machinehost = std::move(virtualtime);
    }

    host::setending([&](int status) {
        std::fflush(stdout);
        if (window) window->close();
        bool ok = true;
        for (auto& out : outputs) {
            std::string why;
            if (!out->finish(vpc::machine.retraces, why)) {
                std::fprintf(stderr, "bootshow: %s\n", why.c_str());
                ok = false;
            }
        }
        if (windowed) host::stopdesktop();
        if (ok && defaultrecord && gif->frameswritten() > 0)
            std::fprintf(stderr, "bootshow: no display: the show is in %s\n", absolute(o.record).c_str());
        std::exit(ok ? status : host::kStatusIoError);
    });
    host::catchsignals();

    std::vector<char*> sysargv;
    for (std::string& a : o.system) sysargv.push_back(a.data());
    sysargv.push_back(nullptr);
    int status = bootshow::main(int(sysargv.size() - 1), sysargv.data());
    host::endrun(status & 0xFF);
}
