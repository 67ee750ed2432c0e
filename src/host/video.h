// Recordings through FFmpeg's libraries: animated PNG, H.264 in MP4, VP9 in
// WebM and FFV1 in Matroska. They live in a module of their own,
// bootshow-video.so (host/module.h), so that a run that records none of
// them loads nothing of FFmpeg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host/formats.h"
#include "host/output.h"
#include "host/outputfile.h"

namespace host {

// How a file is written whole: the program's writewhole.
using WriteWhole = bool (*)(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& error);

struct VideoSettings {
    std::string path;
    RecordFormat format = RecordFormat::mkv;  // one that the table says this module makes
    uint32_t millihertz = 60000;  // the refresh rate: a retrace period is 1000/millihertz s
    uint32_t scale = 1;           // every pixel as scale x scale pixels
    bool loop = false;            // an animated PNG plays for ever
    WriteWhole write = nullptr;
    // The output opened to take the recording as it is made, for a format
    // that streams (host/outputfile.h's openstream); the recorder owns it. -1: none.
    int stream = -1;
    // The program's runinterrupted (host/signals.h): a run held up by a full
    // queue of pictures goes on when it says so, and ends.
    bool (*interrupted)() = nullptr;
};

// The video module's interface.
struct VideoModule {
    // A recorder of the whole run into settings.path: every picture the
    // display showed, at its time, for as long as it was shown. Null, with
    // a one-line error, when FFmpeg here cannot make the format (before the run).
    Output* (*makerecorder)(const VideoSettings& settings, std::string& error);
};
constexpr uint32_t kVideoModuleVersion = 4;

}  // namespace host
