#include "host/realtime.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/status.h"
#include "host/ending.h"
#include "host/png.h"
#include "host/signals.h"

namespace host {

uint64_t RealTimeHost::clock() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

RealTimeHost::RealTimeHost(Window* window, std::vector<common::KeyEvent> script)
    : common::RealTimeHost(std::move(script)), window_(window) {
    // Wake-ups as exact as the kernel gives them: the retrace pulse is 64 us.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    startclock();
}

void RealTimeHost::sleepuntil(uint64_t deadline) {
    timespec ts{time_t(deadline / 1000000000ull), long(deadline % 1000000000ull)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);  // EINTR: a signal, handled below
    endifsignalled();
}

void RealTimeHost::portpoll(uint64_t quiet_until) {
    endifsignalled();
    common::RealTimeHost::portpoll(quiet_until);
}

void RealTimeHost::keypoll(uint64_t next_retrace) {
    endifsignalled();
    common::RealTimeHost::keypoll(next_retrace);
}

void RealTimeHost::scanned(uint32_t n, const vpc::Picture& pic) {
    if (window_) {
        takeevents(window_->pump(), pic);
        window_->settitle(state());
        common::notekeywait(messages_, clock(), waitsforkey() && common::promptedwait(keywaits_, vpc::keyflushes()));
        tellmessage();
    }
    if (pic.pixels) {
        for (Output* out : outputs_) out->picture(n, pic);
        if (window_) window_->show(pic);
        last_ = pic;  // the machine's own display memory and DAC: still the picture when the show has ended
    }
}

void RealTimeHost::retrace(uint32_t n, const vpc::Picture& pic) {
    common::RealTimeHost::retrace(n, pic);
    if (pausing_) pause(pic);
    endifsignalled();
}

RunState RealTimeHost::state() const {
    if (holding()) return RunState::holding;
    return waitsforkey() ? RunState::waiting : RunState::playing;
}

// The first free name of bootshow-0001.png to bootshow-9999.png in the
// current folder, taken (created empty) so that no other run takes it.
static bool takesnapshotname(std::string& name) {
    for (uint16_t i = 1; i <= common::kSnapshotNames; i++) {
        char buf[common::kSnapshotNameSize];
        common::snapshotname(buf, i);
        int fd = open(buf, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            name = buf;
            return true;
        }
        if (errno != EEXIST) {
            name = std::string(buf) + ": " + std::strerror(errno);
            return false;
        }
    }
    name = "bootshow-0001.png to bootshow-9999.png are all taken";
    return false;
}

// Ctrl+F5 or Print Screen: the displayed picture as an indexed PNG with its
// DAC as the palette; the file's name, empty when it could not be saved.
static std::string savepicture(const vpc::Picture& pic) {
    std::string name, error;
    if (!takesnapshotname(name)) {
        std::fprintf(stderr, "bootshow: cannot save the picture: %s\n", name.c_str());
        return {};
    }
    if (!writepng(name, pic, error)) {
        std::remove(name.c_str());
        std::fprintf(stderr, "bootshow: %s\n", error.c_str());
        return {};
    }
    char dir[PATH_MAX];
    std::fprintf(stderr, "bootshow: the picture is in %s/%s\n", getcwd(dir, sizeof dir) ? dir : ".", name.c_str());
    return name;
}

void RealTimeHost::setmessages(bool quiet, common::KeyWaits waits) {
    messages_.quiet = quiet;
    keywaits_ = waits;
}

void RealTimeHost::takeevents(const WindowEvents& events, const vpc::Picture& pic) {
    vpc::typekeys(events.keys);
    if (events.closed) endrun(common::kStatusClosed);
    noteevents(events, pic);
    if (events.pauses % 2) pausing_ = !pausing_;
}

// What the messages say of the window's events: the pictures saved, full screen.
void RealTimeHost::noteevents(const WindowEvents& events, const vpc::Picture& pic) {
    if (pic.pixels)
        for (int i = 0; i < events.saves; i++) {
            std::string name = savepicture(pic);
            if (!name.empty()) common::notesaved(messages_, clock(), name.c_str());
        }
    if (events.fullscreen != fullscreen_) {
        fullscreen_ = events.fullscreen;
        common::notefullscreen(messages_, clock(), fullscreen_);
    }
}

// The window shows the message of now.
void RealTimeHost::tellmessage() {
    uint64_t now = clock();
    window_->setmessage(common::messagetext(messages_, common::currentmessage(messages_, now)));
}

// How long a wait for the window's events may last, in ms: a tenth of a
// second, or less when the message changes sooner.
int RealTimeHost::eventwait() {
    uint64_t now = clock(), next = common::nextmessagechange(messages_, now);
    if (next == UINT64_MAX || next - now >= 100000000ull) return 100;
    return int((next - now) / 1000000ull) + 1;
}

// Pause: the machine's clock stands still, and the window goes on showing
// the picture, taking its events, until Pause comes again. Keys typed
// meanwhile wait in the key queue.
void RealTimeHost::pause(const vpc::Picture& pic) {
    uint64_t since = clock();
    window_->settitle(RunState::paused);
    common::notepaused(messages_, true);
    while (pausing_) {
        tellmessage();
        if (pic.pixels) window_->show(pic);  // drawn again after a resize, and with its message
        takeevents(window_->pump(eventwait()), pic);
        endifsignalled();
    }
    common::notepaused(messages_, false);
    stopped(since);
    window_->settitle(state());
}

void RealTimeHost::keepend() {
    if (!window_ || !last_.pixels) return;
    window_->settitle(RunState::ended);
    vpc::Picture again = last_;
    again.changed = false;
    common::notekeywait(messages_, clock(), true);  // the window's own wait for a key
    for (;;) {
        tellmessage();
        window_->show(again);  // drawn again after a resize, and with its message
        WindowEvents events = window_->pump(eventwait());
        endifsignalled();
        if (events.closed || !events.keys.empty()) return;
        noteevents(events, last_);
    }
}

void RealTimeHost::modeset(uint16_t mode) {
    if (!window_) return;
    uint64_t since = clock();
    if (mode == bootshow::kVesaMode) {
        std::string error;
        if (!window_->open(error)) {
            std::fprintf(stderr, "bootshow: %s\n", error.c_str());
            endrun(common::kStatusNoWindow);
        }
    } else {
        window_->close();
    }
    stalled(since);
}

}  // namespace host
