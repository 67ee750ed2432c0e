#include "host/record.h"

#include "host/gif.h"
#include "host/module.h"
#include "host/video.h"

namespace host {

std::unique_ptr<Output> makerecorder(const RecordSettings& s, std::string& error) {
    if (s.format == RecordFormat::gif) return std::make_unique<GifRecorder>(s.path, s.refresh, s.scale, s.loop);
#ifdef BOOTSHOW_VIDEO
    auto* api = static_cast<const VideoModule*>(loadmodule("video", kVideoModuleVersion, error));
    if (!api) {
        error = "cannot record " + outputname(s.path) + ": " + error;
        return nullptr;
    }
    VideoSettings v;
    v.path = s.path;
    v.kind = s.format == RecordFormat::apng   ? VideoKind::apng
             : s.format == RecordFormat::mp4  ? VideoKind::mp4
             : s.format == RecordFormat::webm ? VideoKind::webm
                                              : VideoKind::mkv;
    v.millihertz = s.refresh.millihertz;
    v.scale = s.scale;
    v.loop = s.loop;
    v.write = writewhole;
    return std::unique_ptr<Output>(api->makerecorder(v, error));
#else
    error = "cannot record " + outputname(s.path) + ": this build records GIF only (built without FFmpeg)";
    return nullptr;
#endif
}

}  // namespace host
