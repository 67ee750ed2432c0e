// VP9 in WebM: the open format that pages play.
#include "host/video/format.h"

namespace host::video {

// Constant quality, with the real-time encoder's speed, in one thread: more
// make it slower here, in CPU time and in wall time, at every scale.
static void configure(AVCodecContext* codec, AVDictionary** options, AVDictionary**, const VideoSettings&) {
    tagyuv(codec);
    codec->bit_rate = 0;
    av_dict_set(options, "crf", "30", 0);
    av_dict_set(options, "deadline", "realtime", 0);
    av_dict_set(options, "cpu-used", "8", 0);
}

const Format webm{"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, configure};

}  // namespace host::video
