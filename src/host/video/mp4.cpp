// H.264 in MP4: the format every player and page takes.
#include "host/video/format.h"

namespace host::video {

// 4:2:0 as players expect it; the index at the front of the file, so that a
// page can start playing before it has the whole file. The fastest preset:
// at CRF 18 its pictures are as close to the show's as the slower ones'
// (4:2:0 is what costs), the file a few times larger. One thread at scale
// 1 (more cost a fifth more CPU time), up to 4 above, where one would fall
// behind a window's run.
static void configure(AVCodecContext* codec, AVDictionary** options, AVDictionary** mux, const VideoSettings& s) {
    tagyuv(codec);
    codec->thread_count = s.scale > 1 ? threads(4) : 1;
    av_dict_set(options, "preset", "ultrafast", 0);
    av_dict_set(options, "crf", "18", 0);
    av_dict_set(mux, "movflags", "+faststart", 0);
    // The track counts in the encoder's ticks: MP4's 32-bit lengths then hold
    // a picture for over a year at 60 Hz (the muxer's own 15360 a second, 39 hours).
    av_dict_set_int(mux, "video_track_timescale", codec->time_base.den, 0);
}

const Format mp4{"mp4", "libx264", AV_PIX_FMT_YUV420P, configure};

}  // namespace host::video
