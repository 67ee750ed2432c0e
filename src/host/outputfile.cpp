// Output files: what a path names (a file, a link, a device, standard
// output), how it is written whole, and whether two paths name one file.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/outputfile.h"

namespace host {

namespace fs = std::filesystem;

static bool fail(std::string& error, const char* what, const std::string& path, int err);

// Once /dev/null sits on descriptor 1, fcntl finds it open, so this flag alone still tells that
// output would be lost.
static bool stdoutwasclosed = false;

// Must run before the program opens any file. open gives the lowest free number and the loop goes
// upward, so with only 1 closed it returns 1 itself and no dup2 is needed.
void guardstandardstreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) dup2(null, fd), close(null);
        if (fd == STDOUT_FILENO) stdoutwasclosed = true;
    }
}

bool standardoutputclosed() { return stdoutwasclosed; }

bool writestandardoutput(const std::string& text, std::string& error) {
    if (stdoutwasclosed) return fail(error, "cannot write", kStandardOutput, EBADF);
    // fwrite may only fill stdio's buffer, so a full disk can first show at fflush. errno starts
    // at 0 so that a stale value is not reported; fail turns a 0 into EIO.
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    int err = errno;
    if (std::fflush(stdout) != 0 && ok) ok = false, err = errno;
    return ok || fail(error, "cannot write", kStandardOutput, err);
}

std::string outputname(const std::string& path) { return path == kStandardOutput ? "standard output" : path; }

// A device or a FIFO takes the bytes as they come: it is written directly.
static bool isstream(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// The file a path names once its symbolic links are followed; a link whose
// target does not exist yet names that target. exists and st tell of it.
static bool followlinks(const std::string& path, std::string& target, int& err, bool* exists = nullptr,
                        struct stat* found = nullptr) {
    std::string p = path;
    // Two links that point at each other would never end: after 40 hops the error is ELOOP.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        bool there = lstat(p.c_str(), &st) == 0;
        // A link to a pipe or a socket (/dev/stdout, /dev/fd/N) names no
        // path: the link itself is opened, as the kernel follows it.
        struct stat end;
        // Copying end over st makes the next test take the link for its final file, so target
        // stays p and found describes the pipe or device.
        if (there && S_ISLNK(st.st_mode) && stat(p.c_str(), &end) == 0 && isstream(end)) st = end;
        if (!there || !S_ISLNK(st.st_mode)) {
            target = p;
            if (exists) *exists = there;
            if (found) *found = st;
            return true;
        }
        char buf[PATH_MAX];
        ssize_t n = readlink(p.c_str(), buf, sizeof buf);
        if (n < 0) return err = errno, false;
        std::string to(buf, size_t(n));
        size_t slash = p.rfind('/');
        // A relative target counts from the link's own folder: out/last.gif pointing to run1.gif
        // becomes out/run1.gif. A link without a slash in its path needs no prefix.
        if (to[0] != '/' && slash != std::string::npos) to = p.substr(0, slash + 1) + to;
        p = to;
    }
    err = ELOOP;
    return false;
}

// The temporary file being filled, for removepartialfile; empty when none.
static char partial[PATH_MAX + 32];

// Runs in a signal handler, hence a plain array and unlink: nothing here allocates or locks.
void removepartialfile() {
    if (partial[0]) unlink(partial);
}

static void setpartial(const std::string& tmp) {
    partial[0] = 0;
    if (tmp.size() < sizeof partial) std::memcpy(partial, tmp.c_str(), tmp.size() + 1);
}

// Beside the target, so that rename stays within one file system; with process 812, a.png gives
// a.png.tmp812, which keeps two running programs apart.
static std::string temporaryname(const std::string& path) {
    static const std::string suffix = ".tmp" + std::to_string(getpid());
    return path + suffix;
}

static bool stdoutopen() { return fcntl(STDOUT_FILENO, F_GETFD) != -1 && !standardoutputclosed(); }

static bool fail(std::string& error, const char* what, const std::string& path, int err) {
    error = std::string(what) + " " + outputname(path) + ": " + std::strerror(err ? err : EIO);
    return false;
}

// Runs fill on an open stream and closes it; err is why it failed.
static bool fillandclose(std::FILE* f, const std::function<bool(std::FILE*)>& fill, int& err) {
    // The first failure wins: errno is saved straight after fill, and flush and close record
    // theirs only if all went well before. The stream is closed either way.
    errno = 0;
    bool ok = fill(f);
    err = errno;
    if (std::fflush(f) != 0 && ok) ok = false, err = errno;
    if (std::fclose(f) != 0 && ok) ok = false, err = errno;
    return ok;
}

// Standard output or a device: the bytes go straight in, and what was
// written before a failure cannot be taken back.
static bool writestream(const std::string& path, int fd, const std::function<bool(std::FILE*)>& fill,
                        std::string& error) {
    // fd is owned here: fclose ends it through f, or close does when fdopen fails. A negative one
    // is the caller's failed open, whose errno is still in place.
    if (fd < 0) return fail(error, "cannot create", path, errno);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        int err = errno;
        close(fd);
        return fail(error, "cannot create", path, err);
    }
    int err = 0;
    return fillandclose(f, fill, err) || fail(error, "cannot write", path, err);
}

bool writewhole(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& error) {
    if (path == kStandardOutput) {
        if (!stdoutopen()) return fail(error, "cannot create", path, EBADF);
        // Text already buffered in stdout must go out ahead of fill's bytes. The duplicate,
        // numbered 3 or higher, is what fclose closes, so descriptor 1 stays open.
        std::fflush(stdout);
        return writestream(path, fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), fill, error);
    }
    std::string target;
    int err = 0;
    struct stat st;
    bool exists = false;
    if (!followlinks(path, target, err, &exists, &st)) return fail(error, "cannot create", path, err);
    if (exists && isstream(st)) return writestream(path, open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC), fill, error);

    std::string tmp = temporaryname(target);
    // Set before open, so a signal that comes right after the file is made still finds its name;
    // cleared only after the rename or the removal.
    setpartial(tmp);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!f) {
        err = errno;
        if (fd >= 0) close(fd), std::remove(tmp.c_str());
        setpartial("");
        return fail(error, "cannot create", path, err);
    }
    if (exists) fchmod(fd, st.st_mode & 07777);  // a file written anew keeps its permissions
    bool ok = fillandclose(f, fill, err);
    // Reached only after flush and close succeeded, so a full disk leaves the old file as it was;
    // rename swaps the new one in at one stroke.
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false, err = errno;
    if (!ok) std::remove(tmp.c_str());
    setpartial("");
    return ok || fail(error, "cannot write", path, err);
}

int openstream(const std::string& path, std::string& error) {
    // A caller tells the two kinds of -1 apart by error, so it must not keep an older message.
    error.clear();
    struct stat st;
    int fd = -1;
    if (path == kStandardOutput) {
        if (!stdoutopen() || fstat(STDOUT_FILENO, &st) != 0) return fail(error, "cannot create", path, EBADF), -1;
        if (!isstream(st)) return -1;
        std::fflush(stdout);
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    } else {
        std::string target;
        int err = 0;
        bool exists = false;
        if (!followlinks(path, target, err, &exists, &st)) return fail(error, "cannot create", path, err), -1;
        if (!exists || !isstream(st)) return -1;
        do fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) fail(error, "cannot create", path, errno);
    return fd;
}

bool cancreate(const std::string& path, std::string& error) {
    if (path == kStandardOutput) {
        if (!stdoutopen()) return fail(error, "cannot create", path, EBADF);
        if (isatty(STDOUT_FILENO)) {
            error = "cannot create standard output: it is a terminal (send it into a pipe or a file)";
            return false;
        }
        return true;
    }
    std::string target;
    int err = 0;
    if (!followlinks(path, target, err)) return fail(error, "cannot create", path, err);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(error, "cannot create", path, EISDIR);
        // Opening a FIFO would wait for its reader: asking is enough.
        if (isstream(st)) return access(target.c_str(), W_OK) == 0 || fail(error, "cannot create", path, errno);
    }
    // Writing needs a new file beside the target, not write access to the target itself, so the
    // folder is what gets tested: a read-only a.png in a writable folder passes. O_EXCL keeps the
    // probe from touching a file already there.
    std::string probe = temporaryname(target) + ".probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(error, "cannot create", path, errno);
    close(fd);
    std::remove(probe.c_str());
    return true;
}

OutputFile outputfile(const std::string& path) {
    OutputFile o;
    struct stat st;
    if (path == kStandardOutput) {
        o.path = path;
        // With standard output sent into a.png, device and inode here equal those of
        // --screenshot=a.png, so same finds the clash though the paths differ.
        o.exists = stdoutopen() && fstat(STDOUT_FILENO, &st) == 0;
    } else {
        std::string target;
        int err = 0;
        if (!followlinks(path, target, err)) target = path;
        std::error_code ec;
        fs::path full = fs::weakly_canonical(fs::absolute(target, ec), ec);
        o.path = ec ? target : full.string();
        o.exists = stat(o.path.c_str(), &st) == 0;
    }
    if (o.exists) o.device = st.st_dev, o.inode = st.st_ino;
    return o;
}

// Files that do not exist yet can match by path alone, since their device and inode are still 0.
bool OutputFile::same(const OutputFile& other) const {
    return path == other.path || (exists && other.exists && device == other.device && inode == other.inode);
}

std::string OutputFile::folder() const {
    if (path == kStandardOutput) return {};
    return fs::path(path).parent_path().string();
}

std::string OutputFile::name() const { return fs::path(path).filename().string(); }

}  // namespace host
