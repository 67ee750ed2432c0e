// Where a recording goes while the run makes it, so that what it has
// written does not stay in memory however long the run is. Mostly an
// unnamed temporary file beside the output (in TMPDIR for standard output,
// a device or a FIFO), which goes away when it is closed, however the
// program ends; when the run ends its bytes go into the output through
// writewhole. A format written front to back into a pipe, a FIFO or a device
// goes there itself as it is made (host/outputfile.h's openstream): the
// reader has every frame as soon as it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();
    // Makes the temporary file for the recording into path; error says why not.
    bool open(const std::string& path, std::string& error);
    // Takes the output itself, the open stream fd, which messages call name.
    // While the run goes on, a write that waits for the reader gives way when
    // interrupted() says a signal came that the run has not ended for yet:
    // the rest waits in memory for end, so that the run ends at once. In the
    // run's ending (interrupted() false again) every write waits.
    void stream(int fd, std::string name, bool (*interrupted)() = nullptr);
    bool streaming() const { return fd_ >= 0; }
    // The temporary file, open for reading and writing: through the stream
    // (the GIF's), or through its descriptor with pread and pwrite (the muxers').
    std::FILE* file() const { return file_; }
    // Appends bytes: at the temporary file's place, or to the stream.
    bool put(const void* data, size_t size);
    // A frame is complete: the stream's reader gets what is buffered.
    bool flush();
    // Writes the whole temporary file, from its start, into out (writewhole's stream).
    bool copyto(std::FILE* out) const;
    // The stream takes the rest and is closed; error says why it could not.
    bool endstream(std::string& error);
    // errno of the put or flush that failed, 0 when none did.
    int error() const { return error_; }
    // "cannot write NAME: why", for the stream's failure.
    std::string streamerror() const;

private:
    bool drain(bool wait);

    std::FILE* file_ = nullptr;
    int fd_ = -1;
    std::string name_;
    bool (*interrupted_)() = nullptr;
    std::vector<uint8_t> buffer_;  // the stream's bytes not yet written
    int error_ = 0;
};

}  // namespace host
