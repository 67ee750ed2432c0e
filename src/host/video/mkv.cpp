// FFV1 in Matroska: lossless, every pixel exact.
#include "host/video/format.h"

namespace host::video {

// Version 3 with slices and their checksums, Golomb-Rice coding (faster
// than the range coder on the show's pictures, which are mostly flat), every
// picture a key frame as FFV1 always has them. Its slices are coded by a
// thread each: half the wall time for some 5 % more CPU time.
static void configure(AVCodecContext* codec, AVDictionary** options, AVDictionary**, const VideoSettings&) {
    codec->level = 3;
    codec->thread_count = threads(4);
    codec->gop_size = 1;
    av_dict_set(options, "coder", "rice", 0);
    av_dict_set(options, "context", "0", 0);
    av_dict_set(options, "slices", "4", 0);
    av_dict_set(options, "slicecrc", "1", 0);
}

const Format mkv{"matroska", "ffv1", AV_PIX_FMT_BGR0, configure};

}  // namespace host::video
