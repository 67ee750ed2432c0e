// The file a recording grows in during the run, so that what it has
// written does not stay in memory however long the run is: an unnamed
// temporary file beside the output (in TMPDIR for standard output, a device
// or a FIFO), which goes away when it is closed, however the program ends.
// When the run ends its bytes go into the output through writewhole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();
    // Makes the file for the recording into path; error says why not.
    bool open(const std::string& path, std::string& error);
    // The file, open for reading and writing: through the stream (the
    // GIF's), or through its descriptor with pread and pwrite (the muxers').
    std::FILE* file() const { return file_; }
    // Writes the whole file, from its start, into out (writewhole's stream).
    bool copyto(std::FILE* out) const;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace host
