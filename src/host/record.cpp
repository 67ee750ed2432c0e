#include "host/record.h"

#include "common/status.h"
#include "host/gif.h"
#include "host/module.h"
#include "host/outputfile.h"
#include "host/recordfile.h"
#include "host/signals.h"
#include "host/video.h"

namespace host {

// A format written front to back goes straight into a pipe, a FIFO or a
// device as it is made (the open of a FIFO waits for its reader, so that it
// has the run from its start); -1 for every other recording, which grows
// in a temporary file of its own. One that cannot be made is told before the run.
static bool openoutput(const RecordSettings& s, int& stream, std::string& error) {
    stream = formatrow(s.format).streams ? openstream(s.path, error) : -1;
    if (stream < 0 && error.empty() && !RecordFile().open(s.path, error))
        error = "cannot create " + outputname(s.path) + ": " + error;
    return error.empty();
}

std::unique_ptr<Output> makerecorder(const RecordSettings& s, std::string& error, int* status) {
    int stream = -1;
    auto cantcreate = [&] {
        if (status) *status = common::kStatusCantCreate;
        return nullptr;
    };
    if (status) *status = common::kStatusUsage;
    if (s.format == RecordFormat::gif) {
        if (!openoutput(s, stream, error)) return cantcreate();
        return std::make_unique<GifRecorder>(s.path, s.refresh, s.scale, s.loop, stream);
    }
    // The rest are the video module's.
#ifdef BOOTSHOW_VIDEO
    auto* api = static_cast<const VideoModule*>(loadmodule("video", kVideoModuleVersion, error));
    if (!api) {
        error = "cannot record " + outputname(s.path) + ": " + error;
        return nullptr;
    }
    if (!openoutput(s, stream, error)) return cantcreate();
    VideoSettings v;
    v.path = s.path;
    v.format = s.format;
    v.millihertz = s.refresh.millihertz;
    v.scale = s.scale;
    v.loop = s.loop;
    v.write = writewhole;
    v.stream = stream;
    v.interrupted = runinterrupted;
    return std::unique_ptr<Output>(api->makerecorder(v, error));
#else
    error = "cannot record " + outputname(s.path) + ": this build records " + formatnames(Maker::program) +
            " only (built without FFmpeg)";
    return nullptr;
#endif
}

}  // namespace host
