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
#include "host/ending.h"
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

struct Outputs {
    std::vector<std::unique_ptr<host::Output>> all;
    host::GifRecorder* gif = nullptr;  // the recording, when there is one
};

void addrecord(Outputs& outputs, const std::string& path, uint32_t refresh) {
    checkfile(path);
    auto recorder = std::make_unique<host::GifRecorder>(path, refresh);
    outputs.gif = recorder.get();
    outputs.all.push_back(std::move(recorder));
}

// Every output is checked before anything is drawn or a window opens.
Outputs checkoutputs(const host::HostOptions& o) {
    Outputs outputs;
    if (!o.record.empty()) addrecord(outputs, o.record, o.refresh);
    if (!o.screenshot.empty()) {
        checkfile(o.screenshot);
        outputs.all.push_back(std::make_unique<host::Screenshot>(o.screenshot));
    }
    if (!o.frames.empty()) {  // last: it makes the folder
        checkframes(o.frames);
        outputs.all.push_back(std::make_unique<host::FrameWriter>(o.frames));
    }
    return outputs;
}

// A desktop to open a window on; when one is named but cannot be reached, the run says why.
bool finddesktop() {
    std::string why;
    bool found = host::startdesktop(why);
    if (!found && !why.empty()) std::fprintf(stderr, "bootshow: no window (%s): playing headless\n", why.c_str());
    return found;
}

// Powers the machine on under host, which hands every picture to the outputs.
template <class MachineHost>
std::unique_ptr<vpc::Host> poweron(std::unique_ptr<MachineHost> host, const Outputs& outputs, const host::HostOptions& o) {
    for (auto& out : outputs.all) host->addoutput(out.get());
    vpc::reset(o.adapter, host.get(), o.refresh);
    host->typeearlykeys();  // the keys of retrace 0 wait in the queue from power-on
    return host;
}

// The end of every run: the window closes and the outputs are finished; one
// that cannot be written whole turns the status into kStatusIoError.
[[noreturn]] void finishrun(int status, host::Window* window, Outputs& outputs, bool defaultrecord) {
    std::fflush(stdout);
    if (window) window->close();
    bool ok = true;
    for (auto& out : outputs.all) {
        std::string why;
        if (!out->finish(vpc::machine.retraces, why)) {
            std::fprintf(stderr, "bootshow: %s\n", why.c_str());
            ok = false;
        }
    }
    if (window) host::stopdesktop();
    if (ok && defaultrecord && outputs.gif->frameswritten() > 0)
        std::fprintf(stderr, "bootshow: no display: the show is in %s\n", absolute(kDefaultRecord).c_str());
    std::exit(ok ? status : host::kStatusIoError);
}

// The system's own main, with the arguments that are not this program's.
int runsystem(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return bootshow::main(int(argv.size() - 1), argv.data());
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

    Outputs outputs = checkoutputs(o);
    std::unique_ptr<host::Window> window;
    if (!o.headless && finddesktop()) window = std::make_unique<host::Window>(o.scale, o.fullscreen);
    // Without a display and without outputs the show goes into a GIF.
    bool defaultrecord = !window && !o.headless && outputs.all.empty();
    if (defaultrecord) addrecord(outputs, kDefaultRecord, o.refresh);

    std::unique_ptr<vpc::Host> machinehost =
        window ? poweron(std::make_unique<host::RealTimeHost>(window.get(), o.keys), outputs, o)
               : poweron(std::make_unique<host::HeadlessHost>(o.keys), outputs, o);
    host::setending([&](int status) { finishrun(status, window.get(), outputs, defaultrecord); });
    host::catchsignals();
    host::endrun(runsystem(o.system) & 0xFF);
}
