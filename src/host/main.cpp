// bootshow for Linux: the system on the virtual PC.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/messages.h"
#include "common/printable.h"
#include "common/showwords.h"
#include "common/status.h"
#include "control/main.h"
#include "host/ending.h"
#include "host/frames.h"
#include "host/gif.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/outputcheck.h"
#include "host/outputfile.h"
#include "host/realtime.h"
#include "host/screenshot.h"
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

// A message is one line: the paths and values it quotes show control bytes as \xHH.
void say(const std::string& message) { std::fprintf(stderr, "bootshow: %s\n", common::printable(message).c_str()); }

[[noreturn]] void fail(int status, const std::string& message) {
    say(message);
    std::exit(status);
}

std::string absolute(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

struct Outputs {
    std::vector<std::unique_ptr<host::Output>> all;
    host::GifRecorder* gif = nullptr;     // the recording, when there is one
    host::FrameWriter* frames = nullptr;  // the frames, when they are written
};

void addrecord(Outputs& outputs, const std::string& path, host::RecordFormat format, const host::HostOptions& o) {
    std::string error;
    int status = common::kStatusUsage;
    std::unique_ptr<host::Output> recorder = host::makerecorder({path, format, o.refresh, o.recordscale, o.loop}, error, &status);
    if (!recorder) fail(status, error);
    if (format == host::RecordFormat::gif) outputs.gif = static_cast<host::GifRecorder*>(recorder.get());
    outputs.all.push_back(std::move(recorder));
}

// Every output is checked before anything is drawn or a window opens, and
// the recording is made ready (which refuses a format this build cannot
// make) before the frames folder is made or cleared.
Outputs makeoutputs(const host::HostOptions& o) {
    std::string error;
    if (!host::checkcollisions(o, error)) fail(common::kStatusUsage, error);
    if (!host::checkoutputfiles(o, error)) fail(common::kStatusCantCreate, error);
    Outputs outputs;
    if (!o.record.empty()) addrecord(outputs, o.record, o.recordformat, o);
    if (!o.frames.empty() && !host::prepareframes(o, error)) fail(common::kStatusCantCreate, error);
    if (!o.screenshot.empty()) outputs.all.push_back(std::make_unique<host::Screenshot>(o.screenshot, o.recordscale));
    if (!o.frames.empty()) {
        auto frames = std::make_unique<host::FrameWriter>(o.frames, o.refresh);
        outputs.frames = frames.get();
        outputs.all.push_back(std::move(frames));
    }
    return outputs;
}

// A window on the desktop; when a display is named but no window can be had there, the run says why.
std::unique_ptr<host::Window> finddesktop(const host::HostOptions& o) {
    host::WindowSettings settings;
    settings.scale = o.scale;
    settings.mode = o.scalemode;
    settings.fullscreen = o.fullscreen;
    settings.vsync = o.vsync;
    std::string why;
    std::unique_ptr<host::Window> window = host::finddesktop(settings, why);
    if (!window && !why.empty()) std::fprintf(stderr, "bootshow: no window (%s): playing headless\n", why.c_str());
    return window;
}

// Powers the machine on under host, which hands every picture to the outputs.
template <class MachineHost>
std::unique_ptr<vpc::Host> poweron(std::unique_ptr<MachineHost> host, const Outputs& outputs, const host::HostOptions& o) {
    for (auto& out : outputs.all) host->addoutput(out.get());
    vpc::reset(o.adapter, host.get(), o.refresh);
    host->typeearlykeys();  // the keys of retrace 0 wait in the queue from power-on
    return host;
}

// How many retraces a recording holds its last picture after the run:
// --record-hold, by default 2 s while the show's picture is still on the
// screen (/K2, a final wait, a run stopped or closed), none once the text
// mode is back.
uint32_t holdretraces(const host::HostOptions& o) {
    uint64_t ms = o.recordhold >= 0 ? uint64_t(o.recordhold) : vpc::vesamode() ? 2000 : 0;
    return uint32_t((ms * o.refresh.millihertz + 500000) / 1000000);
}

// The end of every run: the window closes and the outputs are finished; one
// that cannot be written whole turns the status into kStatusIoError.
[[noreturn]] void finishrun(int status, host::Window* window, Outputs& outputs, bool defaultrecord,
                            const host::HostOptions& o) {
    std::fflush(stdout);
    if (window) window->close();
    uint32_t hold = holdretraces(o);
    for (auto& out : outputs.all) out->holdlast(hold);
    bool ok = true;
    auto finishone = [&](host::Output* out) {
        std::string why;
        if (!out->finish(vpc::retraces(), why)) {
            say(why);
            ok = false;
        }
    };
    for (auto& out : outputs.all)
        if (out.get() != outputs.frames) finishone(out.get());
    // The frames last: a run that failed elsewhere leaves them without a manifest.
    if (outputs.frames) {
        if (!ok) outputs.frames->dropmanifest();
        finishone(outputs.frames);
    }
    if (window) host::stopdesktop();
    if (ok && defaultrecord && outputs.gif->frameswritten() > 0) {
        std::fprintf(stderr, "bootshow: no display: the show is in %s\n", absolute(kDefaultRecord).c_str());
        // There the wait for a key that nobody can type is the show's normal end.
        if (status == common::kStatusStopped) status = common::kStatusDone;
    }
    std::exit(ok ? status : common::kStatusIoError);
}

// The arguments that are not this program's, as the system's argv.
std::vector<char*> systemargv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// The system's own main, with the arguments that are not this program's.
int runsystem(std::vector<std::string>& args) {
    std::vector<char*> argv = systemargv(args);
    return bootshow::main(int(argv.size() - 1), argv.data());
}

// The show's options, as its own scan reads them.
bootshow::Options showoptions(host::HostOptions& o) {
    std::vector<char*> argv = systemargv(o.system);
    return bootshow::scanoptions(int(argv.size() - 1), argv.data());
}

// A headless run that reaches the show's final wait with its keys all typed has played the whole show.
std::unique_ptr<host::HeadlessHost> headlesshost(host::HostOptions& o) {
    auto host = std::make_unique<host::HeadlessHost>(o.keys);
    host->endwellatfinalwait(showoptions(o));
    return host;
}

// A window's run, whose messages ask for a key at the show's start screen and final key.
std::unique_ptr<host::RealTimeHost> windowhost(host::Window* window, host::HostOptions& o) {
    auto host = std::make_unique<host::RealTimeHost>(window, o.keys);
    bootshow::Options show = showoptions(o);
    host->setmessages(o.quietscreen, common::keywaits(show.start, show.leave));
    return host;
}

}  // namespace

int main(int argc, char** argv) {
    host::guardstandardstreams();
    host::HostOptions o;
    std::string error;
    if (!host::parseoptions(argc, argv, o, error)) fail(common::kStatusUsage, error);
    if (o.help || o.version) {
        std::string text = o.help ? host::helptext() : host::versiontext(BOOTSHOW_VERSION);
        if (!host::writestandardoutput(text, error)) fail(common::kStatusIoError, error);
        return 0;
    }

    for (const std::string& warning : common::ignoredwords(o.system)) say(warning);
    if (o.loop && !o.record.empty() && !host::formatrow(o.recordformat).loops)
        say("--loop is for " + host::loopingformats(true) + ": the video plays once");

    Outputs outputs = makeoutputs(o);
    std::unique_ptr<host::Window> window;
    if (!o.headless) window = finddesktop(o);
    // Without a display and without outputs the show goes into a GIF.
    bool defaultrecord = !window && !o.headless && outputs.all.empty();
    if (defaultrecord) {
        if (!host::cancreate(kDefaultRecord, error)) fail(common::kStatusCantCreate, error);
        addrecord(outputs, kDefaultRecord, host::RecordFormat::gif, o);
    }
    bool recording = !o.record.empty() || defaultrecord;
    if (o.loop && !recording) say("--loop: there is no recording to loop");
    if (o.recordscale > 1 && !recording && o.screenshot.empty())
        say("--record-scale: there is no recording or screenshot to scale");

    host::RealTimeHost* realtime = nullptr;
    std::unique_ptr<vpc::Host> machinehost;
    if (window) {
        auto host = windowhost(window.get(), o);
        realtime = host.get();
        machinehost = poweron(std::move(host), outputs, o);
    } else {
        machinehost = poweron(headlesshost(o), outputs, o);
    }
    host::setending([&](int status) { finishrun(status, window.get(), outputs, defaultrecord, o); });
    host::catchsignals();
    int status = runsystem(o.system) & 0xFF;
    // /K2 means the banner stays on the screen: in a window, until the user is done with it.
    if (status == common::kStatusBanner && realtime && !o.exitatend) realtime->keepend();
    host::endrun(status);
}
