// --record=FILE: the recording's format, told by the file's extension, and
// the recorder that makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/output.h"

namespace host {

enum class RecordFormat { gif, apng, mp4, webm, mkv };

// The format for path's extension (in either case), the GIF for a name
// without one; false, with a one-line error naming the formats there are,
// for any other extension.
bool recordformat(const std::string& path, RecordFormat& format, std::string& error);

struct RecordSettings {
    std::string path;
    RecordFormat format = RecordFormat::gif;
    vpc::Refresh refresh = vpc::hertz(60);
    uint32_t scale = 1;
    bool loop = false;
};

// The recorder for settings, ready before the run; null, with error, when
// this build cannot make the format.
std::unique_ptr<Output> makerecorder(const RecordSettings& settings, std::string& error);

}  // namespace host
