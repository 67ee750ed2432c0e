/*
 * Turns recorded files back into pictures and timings that tests can compare with what was drawn.
 * The decoder demuxes a file, converts each frame to packed RGB and gives it a time in seconds
 * from the stream's start. The chunk reader goes through an animated PNG's bytes without the
 * demuxer, so its delays stay exact fractions. The last two functions serve the comparison: one
 * measures how far two pictures differ, the other enlarges a picture to a recording's scale.
 */
#include "tests/video.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Picks the YUV matrix for libswscale; a stream that states no colour space falls to the default,
// BT.601.
int swsspace(AVColorSpace space) {
    switch (space) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT2020_NCL: case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        default: return SWS_CS_ITU601;
    }
}

// The frame's pixels as 0xRRGGBB, through libswscale from whatever the decoder gives.
bool torgbframe(const AVFrame* f, Rgb& out) {
    AVPixelFormat from = AVPixelFormat(f->format);
    SwsContext* sws = sws_getContext(f->width, f->height, from, f->width, f->height, AV_PIX_FMT_BGR0,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!sws) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(from);
    // Only YUV-like formats need a matrix and a range; RGB and palette input already holds
    // colours.
    if (d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && !(d->flags & AV_PIX_FMT_FLAG_PAL)) {
        const int* coefficients = sws_getCoefficients(swsspace(f->colorspace));
        int full = f->color_range == AVCOL_RANGE_JPEG;
        // The output is full range (the 1), whatever the input: limited-range luma 16 becomes 0
        // and 235 becomes 255. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave
        // contrast and saturation alone.
        sws_setColorspaceDetails(sws, coefficients, full, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    std::vector<uint8_t> bgr0(size_t(f->width) * f->height * 4);
    uint8_t* dst[4] = {bgr0.data(), nullptr, nullptr, nullptr};
    int dststride[4] = {f->width * 4, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dststride);
    sws_freeContext(sws);
    // B, G, R, X in memory is 0xXXRRGGBB as a little-endian word.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    out.resize(size_t(f->width) * f->height);
    std::memcpy(out.data(), bgr0.data(), bgr0.size());
    for (uint32_t& v : out) v &= 0xFFFFFF;  // the fourth byte may carry an alpha
    return true;
}

std::string averror(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

}  // namespace

DecodedVideo decodevideo(const std::string& path) {
    DecodedVideo out;
    AVFormatContext* fmt = nullptr;
    int err = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    // A failed open leaves no context behind, so this return needs no cleanup.
    if (err < 0) {
        out.error = "cannot open " + path + ": " + averror(err);
        return out;
    }
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int index = -1;
    const AVCodec* decoder = nullptr;
    // Every exit from here on goes through this: an empty error means success. The free functions
    // accept pointers that are still null, so it also serves exits before the codec exists. Frames
    // decoded before a failure stay in the result.
    auto done = [&](const std::string& error) {
        out.error = error;
        out.ok = error.empty();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        return out;
    };
    if ((err = avformat_find_stream_info(fmt, nullptr)) < 0) return done("no stream info: " + averror(err));
    index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return done("no video stream");
    if (fmt->nb_streams != 1) return done("more streams than the video");
    AVStream* stream = fmt->streams[index];
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    codec->thread_count = 1;
    if ((err = avcodec_open2(codec, decoder, nullptr)) < 0) return done("cannot open the decoder: " + averror(err));
    out.codec = decoder->name;
    out.width = codec->width;
    out.height = codec->height;
    if (fmt->duration != AV_NOPTS_VALUE) out.duration = double(fmt->duration) / AV_TIME_BASE;
    double base = av_q2d(stream->time_base);
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    // Takes every frame the decoder has ready; needing more input (EAGAIN) and the end of the
    // stream both return an empty string, as neither is an error.
    auto receive = [&]() -> std::string {
        for (;;) {
            int e = avcodec_receive_frame(codec, frame);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return "";
            if (e < 0) return "decoding failed: " + averror(e);
            VideoFrame v;
            // With a time base of 1/1000 and a start of 0, time stamp 17 gives 0.017 s.
            v.time = double(frame->best_effort_timestamp - start) * base;
            v.length = double(frame->pkt_duration) * base;
            if (!torgbframe(frame, v.rgb)) return "cannot convert the frame's pixels";
            out.frames.push_back(std::move(v));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == index) {
            if ((err = avcodec_send_packet(codec, packet)) < 0) return done("decoding failed: " + averror(err));
            av_packet_unref(packet);
            std::string e = receive();
            if (!e.empty()) return done(e);
        } else {
            av_packet_unref(packet);
        }
    }
    // A null packet starts draining: the decoder may still hold frames back for reordering, and
    // without this the last ones would be lost.
    avcodec_send_packet(codec, nullptr);
    std::string e = receive();
    return done(e);
}

// A file that cannot be opened gives the defaults: plays -1, no delays, and numbered still true,
// so numbered alone does not show that anything was read.
ApngTiming apngtiming(const std::string& path) {
    ApngTiming out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
    auto be32 = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    // Chunks after the 8-byte signature: length, type, data, CRC.
    uint32_t sequence = 0;
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = be32(at);
        // A chunk that runs past the end of the file stops the walk; what was read before it is
        // kept.
        if (at + 12 + length > file.size()) break;
        const uint8_t* type = &file[at + 4];
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from type.
        if ((av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFF, type, length + 4) ^ 0xFFFFFFFF) != be32(at + 8 + length))
            out.numbered = false;
        // Both chunk types share one counter, and the && advances it only for them.
        if ((std::memcmp(type, "fcTL", 4) == 0 || std::memcmp(type, "fdAT", 4) == 0) && be32(at + 8) != sequence++)
            out.numbered = false;
        if (std::memcmp(type, "acTL", 4) == 0 && length >= 8) out.plays = int(be32(at + 12));
        if (std::memcmp(type, "fcTL", 4) == 0 && length >= 26) {
            // Delay bytes 0, 1, 0, 60 give the pair {1, 60}, a sixtieth of a second.
            size_t d = at + 8 + 20;  // sequence, width, height, x, y; then the delay
            out.delays.push_back({uint32_t(file[d]) << 8 | file[d + 1], uint32_t(file[d + 2]) << 8 | file[d + 3]});
        }
        at += 12 + size_t(length);
    }
    return out;
}

double psnr(const Rgb& a, const Rgb& b) {
    // Pictures of different sizes, or empty ones, score 0, which fails any positive bound.
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t p = 0; p < a.size(); p++)
        for (int shift : {16, 8, 0}) {
            double d = double((a[p] >> shift) & 0xFF) - double((b[p] >> shift) & 0xFF);
            sum += d * d;
        }
    // Equal pictures would divide by zero below.
    if (sum == 0) return 1000;
    // The mean is over three channels a pixel: a single pixel off by 255 in one channel gives
    // 65025 / 3 = 21675, about 4.8 dB.
    double mse = sum / (3.0 * double(a.size()));
    return 10 * std::log10(255.0 * 255.0 / mse);
}

Rgb scaled(const Rgb& picture, int scale) {
    const size_t w = size_t(vpc::kWidth) * scale;
    Rgb out(w * vpc::kHeight * scale);
    for (int y = 0; y < vpc::kHeight; y++) {
        // Source row y fills output rows y * scale to y * scale + scale - 1; at scale 3, row 2
        // fills rows 6 to 8.
        uint32_t* row = &out[size_t(y) * scale * w];
        const uint32_t* in = &picture[size_t(y) * vpc::kWidth];
        for (int x = 0; x < vpc::kWidth; x++)
            for (int k = 0; k < scale; k++) row[x * scale + k] = in[x];
        // The first output row is already widened, so the others are copies of it; at scale 1
        // there are none.
        for (int k = 1; k < scale; k++) std::memcpy(row + k * w, row, w * sizeof *row);
    }
    return out;
}
