// H.264 in MP4: the format every player and page takes.
#include "host/video/format.h"

namespace host::video {

// 4:2:0 as players expect it; the index at the front of the file, so that a
// page can start playing before it has the whole file. The fastest preset
// (one reference, no B frames, no trellis, no psychovisual tuning), tuned
// for no latency (no frame held back to look ahead) and at a constant
// quantiser: the show's pictures change little from one to the next, and a
// rate control that weighs each one (CRF) costs an eighth of the encoder's
// work on a downscaled copy for a picture no closer (the worst frame's PSNR
// is set by 4:2:0, at QP 18 as at CRF 18). One thread at scale 1 (more cost
// a fifth more CPU time), up to 4 above, where one would fall behind a
// window's run.
static void configure(AVCodecContext* codec, AVDictionary** options, AVDictionary** mux, const VideoSettings& s) {
    tagyuv(codec);
    codec->thread_count = s.scale > 1 ? threads(4) : 1;
    av_dict_set(options, "preset", "ultrafast", 0);
    av_dict_set(options, "tune", "zerolatency", 0);
    av_dict_set(options, "qp", "18", 0);
    av_dict_set(options, "x264-params", "rc-lookahead=0:trellis=0:psy=0", 0);
    av_dict_set(mux, "movflags", "+faststart", 0);
    // The track counts in the encoder's ticks: MP4's 32-bit lengths then hold
    // a picture for over a year at 60 Hz (the muxer's own 15360 a second, 39 hours).
    av_dict_set_int(mux, "video_track_timescale", codec->time_base.den, 0);
}

const Format mp4{"mp4", "libx264", AV_PIX_FMT_YUV420P, configure};

}  // namespace host::video
