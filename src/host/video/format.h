// What makes each recording format of the video module: FFmpeg's muxer and
// encoder, the pixels the encoder is given, and the settings chosen for the
// show's pictures.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

#include "host/video.h"

namespace host::video {

struct Format {
    const char* muxer;    // libavformat's short name
    const char* encoder;  // libavcodec's encoder name
    // What the encoder is given, made from the palette: BGR0, RGB24 or YUV420P.
    AVPixelFormat pixels;
    // Sets the encoder's context and options, and the muxer's options.
    void (*configure)(AVCodecContext* codec, AVDictionary** codecoptions, AVDictionary** muxoptions,
                      const VideoSettings& settings);
};

// Every row of the table (host/formats.h) whose maker is this module has its
// Format, host::video::ID, in host/video/ID.cpp.
#define BOOTSHOW_FORMAT_OF_program(id)
#define BOOTSHOW_FORMAT_OF_video(id) extern const Format id;
#define BOOTSHOW_FORMAT_OF(id, maker, ...) BOOTSHOW_FORMAT_OF_##maker(id)
BOOTSHOW_RECORD_FORMATS(BOOTSHOW_FORMAT_OF)
#undef BOOTSHOW_FORMAT_OF
#undef BOOTSHOW_FORMAT_OF_video
#undef BOOTSHOW_FORMAT_OF_program

// The module's one entry: host::VideoModule::makerecorder.
Output* makerecorder(const VideoSettings& settings, std::string& error);

// Threads for an encoder: as many as the machine has, up to most.
int threads(int most);

// How the recorder makes YUV pictures, for the encoders that take them:
// BT.709 (whose primaries are sRGB's) in limited range, the colour of each
// 2 x 2 block at its centre.
void tagyuv(AVCodecContext* codec);

}  // namespace host::video
