#include "host/record.h"

#include <cctype>

#include "common/printable.h"
#include "host/gif.h"
#include "host/module.h"
#include "host/video.h"

namespace host {

namespace {

struct Extension {
    const char* name;
    RecordFormat format;
};
constexpr Extension kExtensions[] = {
    {".gif", RecordFormat::gif},   {".apng", RecordFormat::apng}, {".png", RecordFormat::apng},
    {".mp4", RecordFormat::mp4},   {".webm", RecordFormat::webm}, {".mkv", RecordFormat::mkv},
};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool recordformat(const std::string& path, RecordFormat& format, std::string& error) {
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    // A name without one (standard output, a device, a FIFO) takes the GIF, as it always did.
    if (dot == std::string::npos || dot == 0) return format = RecordFormat::gif, true;
    std::string ext = lower(name.substr(dot));
    for (const Extension& e : kExtensions)
        if (ext == e.name) return format = e.format, true;
    error = "--record: no format is named " + common::printable(name.substr(dot)) + ": FILE.gif, .apng or .png, .mp4 (H.264), .webm (VP9), .mkv (FFV1)";
    return false;
}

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
