// --record=FILE: the recorder that makes each format (host/formats.h; the
// options tell them by the extension).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/formats.h"
#include "host/output.h"

namespace host {

struct RecordSettings {
    std::string path;
    RecordFormat format = RecordFormat::gif;
    vpc::Refresh refresh = vpc::hertz(60);
    uint32_t scale = 1;
    bool loop = false;
};

// The recorder for settings, ready before the run; null, with error, when
// this build cannot make the format (status 64) or the recording's
// temporary file cannot be made (73).
std::unique_ptr<Output> makerecorder(const RecordSettings& settings, std::string& error, int* status = nullptr);

}  // namespace host
