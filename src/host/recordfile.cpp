#include "host/recordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

RecordFile::~RecordFile() {
    if (file_) std::fclose(file_);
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

bool RecordFile::copyto(std::FILE* out) const {
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) return false;
    return !std::ferror(file_);
}

}  // namespace host
