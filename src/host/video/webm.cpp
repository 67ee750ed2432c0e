// VP9 in WebM: the open format that pages play.
#include "host/video/format.h"

namespace host::video {

// Constant quality with the real-time encoder at its fastest, speed 9
// (this FFmpeg's "cpu-used" stops at 8; its older name "speed" passes 9 on):
// no frame held back (lag 0), no adaptive quantisation, and blocks that
// differ from their prediction by less than the static threshold left as
// they were, as most of each picture is. One thread: more make it slower
// here, in CPU time and in wall time, at every scale; row-mt lets a build
// that takes more threads share rows.
static void configure(AVCodecContext* codec, AVDictionary** options, AVDictionary**, const VideoSettings&) {
    tagyuv(codec);
    codec->bit_rate = 0;
    av_dict_set(options, "crf", "30", 0);
    av_dict_set(options, "deadline", "realtime", 0);
    av_dict_set(options, "speed", "9", 0);
    av_dict_set(options, "lag-in-frames", "0", 0);
    av_dict_set(options, "aq-mode", "0", 0);
    av_dict_set(options, "static-thresh", "1000", 0);
    av_dict_set(options, "row-mt", "1", 0);
}

const Format webm{"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, configure};

}  // namespace host::video
