// The files a run writes: what a path names, how a file is written whole,
// and the standard streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace host {

// The path of standard output as an output ("--record=-").
constexpr char kStandardOutput[] = "-";
// A path as messages name it: "standard output" for "-".
std::string outputname(const std::string& path);

// Writes path whole, the one way every output file is written. A file, new
// or regular, is filled as a temporary file beside it, which then takes its
// name (keeping the old file's permissions); a symbolic link is written
// through to its target the same way. A character or block device, a FIFO
// and standard output take the bytes directly, as fill writes them (the
// stream may not be seekable). On failure error says why, and nothing is
// left of a file.
bool writewhole(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& error);
// Removes the temporary file that writewhole is filling, if any: for a
// signal handler (async-signal-safe), which then ends the program.
void removepartialfile();
// Opens path to take a recording front to back as it is made, where it is
// no regular file: standard output on a pipe, a socket or a device, or a path
// (its links followed) that names a FIFO, a socket or a device; the open of
// a FIFO waits for its reader. -1 when path is (or will be) a regular file,
// which takes a recording whole at the end; -1 with error when it cannot be
// opened.
int openstream(const std::string& path, std::string& error);
// Checks before the run that path can be created (for standard output: that
// it is open and not a terminal); error says why not.
bool cancreate(const std::string& path, std::string& error);

// The file an output path names, its links followed: two outputs must not name one.
struct OutputFile {
    std::string path;      // absolute, with its links resolved; "-" for standard output
    bool exists = false;   // then device and inode tell it too (a hard link, /dev/stdout)
    uint64_t device = 0, inode = 0;
    bool same(const OutputFile& other) const;
    std::string folder() const;  // the folder it is in
    std::string name() const;    // its name in that folder
};
OutputFile outputfile(const std::string& path);

// Standard input, output and error that were closed when the program
// started are opened on /dev/null, so that no file the run opens takes
// their place (a message would land in it); standard output remembers that
// it was closed, so that writing to it still fails.
void guardstandardstreams();
bool standardoutputclosed();
// Writes text to standard output whole; error says why not.
bool writestandardoutput(const std::string& text, std::string& error);

}  // namespace host
