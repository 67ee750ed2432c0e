// The recording formats (--record=FILE), one row each. The option parser,
// its messages, --help, --version, the loop rule and the recorders read
// them here; a test holds the manual page's list to them.
//
// A new format that FFmpeg makes is one row here and one file,
// src/host/video/ID.cpp, which defines host::video::ID, its Format: the
// muxer, the encoder and their settings (host/video/format.h). The video
// module's build takes every file there, and its recorder finds the Format
// by the row. (A format that the program makes itself, as the GIF, takes
// its recorder in host/record.cpp instead.)
//
// X(id, maker, loops, streams, name, container, remark, extensions...):
//   id          RecordFormat::id, and the video module's Format of it
//   maker       program: the program itself; video: the video module (bootshow-video.so)
//   loops       --loop makes it play for ever
//   streams     it is written front to back, never going back: a pipe, a FIFO
//               or a device takes it as it is made (MP4 puts its index in
//               front, an animated PNG's acTL names the number of frames)
//   name        what it is, in messages: "the H.264 encoder", --version
//   container   the file format around a video codec's stream, or null
//   remark      what --help adds to the name, or null
//   extensions  those of the file names that ask for it, in either case; the
//               first names it in messages
// The first row is also the format of a name without an extension and of
// "-", standard output.
#pragma once

#include <string>

#define BOOTSHOW_RECORD_FORMATS(X)                                                      \
    X(gif, program, true, true, "GIF", nullptr, nullptr, ".gif")                    \
    X(apng, video, true, false, "animated PNG", nullptr, nullptr, ".apng", ".png")  \
    X(mp4, video, false, false, "H.264", "MP4", nullptr, ".mp4")                    \
    X(webm, video, false, true, "VP9", "WebM", nullptr, ".webm")                    \
    X(mkv, video, false, true, "FFV1", "Matroska", "lossless", ".mkv")

namespace host {

enum class RecordFormat {
#define BOOTSHOW_FORMAT_ID(id, ...) id,
    BOOTSHOW_RECORD_FORMATS(BOOTSHOW_FORMAT_ID)
#undef BOOTSHOW_FORMAT_ID
};

// Who makes a recording format.
enum class Maker { program, video };

struct FormatRow {
    RecordFormat format;
    Maker maker;
    bool loops;
    bool streams;
    const char* name;
    const char* container;
    const char* remark;
    const char* extensions[3];  // the rest null
};

inline constexpr FormatRow kRecordFormats[] = {
#define BOOTSHOW_FORMAT_ROW(id, maker, loops, streams, name, container, remark, ...) \
    {RecordFormat::id, Maker::maker, loops, streams, name, container, remark, {__VA_ARGS__}},
    BOOTSHOW_RECORD_FORMATS(BOOTSHOW_FORMAT_ROW)
#undef BOOTSHOW_FORMAT_ROW
};

inline constexpr const FormatRow& formatrow(RecordFormat format) { return kRecordFormats[int(format)]; }

// The texts made of the table (host/formats.cpp, in the program).
// The formats that maker makes, as --version names them: "animated PNG,
// H.264 (MP4), VP9 (WebM), FFV1 (Matroska)".
std::string formatnames(Maker maker);
// The formats that --loop makes play for ever: "GIF or animated PNG", or
// with articles, "a GIF or an animated PNG".
std::string loopingformats(bool articles);
// Every format by its extensions, as --help lists them: ".gif (also a name
// without one), .apng or .png (animated PNG), .mp4 (H.264), ...".
std::string formathelp();
// The same for a message that refuses an extension: "FILE.gif, .apng or
// .png, .mp4 (H.264), ...".
std::string formatchoices();

}  // namespace host
