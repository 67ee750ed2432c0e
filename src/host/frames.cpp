#include "host/frames.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/outputfile.h"
#include "host/signals.h"

namespace host {

// NNNNNN.png, and the temporary NNNNNN.png.tmpPID of a run that was killed.
static bool isframepng(const std::string& name) {
    size_t digits = name.find_first_not_of("0123456789");
    if (digits == std::string::npos || digits < 6 || name.compare(digits, 4, ".png") != 0) return false;
    std::string rest = name.substr(digits + 4);
    return rest.empty() || (rest.size() > 4 && rest.compare(0, 4, ".tmp") == 0 &&
                            rest.find_first_not_of("0123456789", 4) == std::string::npos);
}

bool isframesfile(const std::string& name) { return name == kFramesManifest || isframepng(name); }

bool clearframes(const std::string& dir, std::string& error) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        error = "cannot read " + dir + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!isframesfile(name)) continue;
        std::string path = dir + "/" + name;
        if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {  // a folder of that name is not ours
            error = "cannot remove " + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
    }
    closedir(d);
    return ok;
}

FrameWriter::Copy* FrameWriter::take() {
    if (free_.empty()) {
        copies_.push_back(std::unique_ptr<Copy>(new Copy));  // not zeroed: a picture fills it
        free_.push_back(copies_.back().get());
    }
    Copy* c = free_.back();
    free_.pop_back();
    return c;
}

void FrameWriter::release(Copy* copy) {
    if (--copy->uses == 0) free_.push_back(copy);
}

void FrameWriter::picture(uint32_t n, const vpc::Picture& pic) {
    last_ = n;
    // latest_ is the main thread's own: the workers only read the copies they are given.
    if (latest_ && !vpc::difference(pic, latest_->rows + 1, latest_->dac, kPngRowBytes).any()) return;

    std::unique_lock<std::mutex> hold(lock_);
    if (workers_.empty()) {
        // Two workers: every thread more costs CPU time (they share the
        // caches and cores with the run and each other), and two write the
        // show's frames in a fortieth of its length.
        unsigned count = std::max(1u, std::min(kWorkers, std::thread::hardware_concurrency()));
        // Signals go to the run's own thread, where a sleeping poll wakes up for them.
        sigset_t block = caughtsignalset(), old;
        pthread_sigmask(SIG_BLOCK, &block, &old);
        for (unsigned i = 0; i < count; i++) workers_.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // A full queue waits until the workers have taken half of it: one wake-up
    // for many frames, as waking a thread costs more than copying a picture.
    if (queue_.size() >= kQueued) {
        waiting_ = true;
        room_.wait(hold, [&] { return queue_.size() <= kQueued / 2 || !error_.empty(); });
        waiting_ = false;
    }
    if (!error_.empty()) return;
    Copy* copy = take();
    hold.unlock();
    layrows(pic.pixels, copy->rows);
    std::memcpy(copy->dac, pic.dac, sizeof copy->dac);
    hold.lock();
    copy->uses = 2;  // the latest picture, and the frame
    if (latest_) release(latest_);
    latest_ = copy;
    frames_.push_back(n);
    queue_.push_back(Frame{n, copy});
    if (idle_ > 0) ready_.notify_one();
}

void FrameWriter::work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (queue_.empty() && !closing_) {
            idle_++;
            ready_.wait(hold, [&] { return closing_ || !queue_.empty(); });
            idle_--;
        }
        if (queue_.empty()) return;
        Frame f = queue_.front();
        queue_.pop_front();
        hold.unlock();
        char name[16];
        std::snprintf(name, sizeof name, "/%06u.png", f.retrace);
        std::string error;
        bool ok = writewhole(
            dir_ + name, [&](std::FILE* file) { return encodepng(file, f.copy->rows, f.copy->dac, kFrameCompression); },
            error);
        if (ok) written_++;
        hold.lock();
        release(f.copy);
        if (!ok && error_.empty()) error_ = error;
        if (waiting_ && (queue_.size() <= kQueued / 2 || !error_.empty())) room_.notify_one();
    }
}

void FrameWriter::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

bool FrameWriter::finish(uint32_t, std::string& error) {
    stop();
    error = error_;
    if (!error_.empty()) return false;
    return !manifest_ || frames_.empty() || writemanifest(error);
}

// Each frame lasts until the next one, the last until the retrace after the
// last one seen. The times are rounded to the microsecond from the first
// frame on, not one by one, so that the durations add up to the run.
bool FrameWriter::writemanifest(std::string& error) const {
    std::string text = "ffconcat version 1.0\n";
    uint64_t origin = vpc::retracetime(frames_.front(), rate_);
    auto microseconds = [&](uint64_t n) { return (vpc::retracetime(n, rate_) - origin + 500) / 1000; };
    char line[64];
    for (size_t i = 0; i < frames_.size(); i++) {
        uint64_t next = i + 1 < frames_.size() ? frames_[i + 1] : uint64_t(last_) + 1;
        uint64_t us = microseconds(next) - microseconds(frames_[i]);
        std::snprintf(line, sizeof line, "file %06u.png\nduration %llu.%06llu\n", frames_[i],
                      (unsigned long long)(us / 1000000), (unsigned long long)(us % 1000000));
        text += line;
    }
    return writewhole(dir_ + "/" + kFramesManifest,
                      [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, error);
}

}  // namespace host
