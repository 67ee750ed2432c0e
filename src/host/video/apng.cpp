// Animated PNG: every picture as it was, for exactly as long as it was shown.
#include "host/video/format.h"

namespace host::video {

// The palette changes from picture to picture (the fade), and an animated
// PNG has one: the pictures go in as RGB. The encoder stores each one as
// the rectangle that changed, choosing how the one before is left.
static void configure(AVCodecContext*, AVDictionary**, AVDictionary** mux, const VideoSettings& s) {
    av_dict_set(mux, "plays", s.loop ? "0" : "1", 0);  // 0: for ever
}

const Format apng{"apng", "apng", AV_PIX_FMT_RGB24, configure};

}  // namespace host::video
