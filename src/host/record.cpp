#include "host/record.h"

#include "common/status.h"
#include "host/gif.h"
#include "host/module.h"
#include "host/outputfile.h"
#include "host/recordfile.h"
#include "host/video.h"

namespace host {

std::unique_ptr<Output> makerecorder(const RecordSettings& s, std::string& error, int* status) {
    // Every recording grows in a temporary file of its own: one that cannot be made is told before the run.
    if (status) *status = common::kStatusCantCreate;
    if (!RecordFile().open(s.path, error)) {
        error = "cannot create " + outputname(s.path) + ": " + error;
        return nullptr;
    }
    if (status) *status = common::kStatusUsage;
    if (s.format == RecordFormat::gif) return std::make_unique<GifRecorder>(s.path, s.refresh, s.scale, s.loop);
    // The rest are the video module's.
#ifdef BOOTSHOW_VIDEO
    auto* api = static_cast<const VideoModule*>(loadmodule("video", kVideoModuleVersion, error));
    if (!api) {
        error = "cannot record " + outputname(s.path) + ": " + error;
        return nullptr;
    }
    VideoSettings v;
    v.path = s.path;
    v.format = s.format;
    v.millihertz = s.refresh.millihertz;
    v.scale = s.scale;
    v.loop = s.loop;
    v.write = writewhole;
    return std::unique_ptr<Output>(api->makerecorder(v, error));
#else
    error = "cannot record " + outputname(s.path) + ": this build records " + formatnames(Maker::program) +
            " only (built without FFmpeg)";
    return nullptr;
#endif
}

}  // namespace host
