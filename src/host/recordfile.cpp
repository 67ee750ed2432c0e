#include "host/recordfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

// The stream's writes go out in pieces of about this much: a frame at a time
// at scale 1, a few writes a frame above.
constexpr size_t kStreamBuffer = 1 << 16;

RecordFile::~RecordFile() {
    if (file_) std::fclose(file_);
    if (fd_ >= 0) close(fd_);
}

// The folder for the file: the output's own, where it will take the same
// disk, unless the output is no regular file (a device's folder may be
// memory, /dev).
static std::string folderfor(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (path == "-" || (fs::exists(st) && !fs::is_regular_file(st))) {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? tmp : "/tmp";
    }
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

bool RecordFile::open(const std::string& path, std::string& error) {
    std::string folder = folderfor(path);
    // A file system without unnamed files takes a named one, unlinked at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "/.bootshow-record.XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    file_ = fd < 0 ? nullptr : fdopen(fd, "w+b");
    if (!file_) {
        int err = errno;
        if (fd >= 0) close(fd);
        error = "cannot make its temporary file in " + folder + ": " + std::strerror(err);
        return false;
    }
    return true;
}

void RecordFile::stream(int fd, std::string name, bool (*interrupted)()) {
    fd_ = fd;
    name_ = std::move(name);
    interrupted_ = interrupted;
    buffer_.reserve(kStreamBuffer);
}

bool RecordFile::put(const void* data, size_t size) {
    if (!streaming()) {
        if (std::fwrite(data, 1, size, file_) == size) return true;
        error_ = errno;
        return false;
    }
    if (error_) return false;
    auto* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    return buffer_.size() < kStreamBuffer || drain(false);
}

bool RecordFile::flush() { return !streaming() || (!error_ && drain(false)); }

// Writes what is buffered. A reader that does not read holds the write; a
// signal for the run then leaves the rest buffered, unless wait (the
// ending's writes). The writer of a pipe whose reader has gone gets SIGPIPE
// on its own thread: one that blocks it (the video encoder's) sends it on
// to the process, so that the run ends as for any reader gone away.
bool RecordFile::drain(bool wait) {
    size_t done = 0;
    while (done < buffer_.size()) {
        if (!wait && interrupted_ && interrupted_()) break;
        ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            sigset_t mask;
            if (error_ == EPIPE && pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, SIGPIPE) == 1)
                kill(getpid(), SIGPIPE);
            buffer_.clear();
            return false;
        }
        done += size_t(n);
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(done));
    return true;
}

bool RecordFile::endstream(std::string& error) {
    bool ok = !error_ && drain(true);
    if (close(fd_) != 0 && ok) ok = false, error_ = errno;
    fd_ = -1;
    if (!ok) error = streamerror();
    return ok;
}

std::string RecordFile::streamerror() const {
    return "cannot write " + name_ + ": " + std::strerror(error_ ? error_ : EIO);
}

bool RecordFile::copyto(std::FILE* out) const {
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) return false;
    return !std::ferror(file_);
}

}  // namespace host
