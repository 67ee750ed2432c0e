// The run through one of FFmpeg's encoders and muxers, into a temporary
// file, and the output written whole from it when the run ends; or, for a
// format that streams into a pipe, a FIFO or a device, into the output
// itself as it is made.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "host/recordfile.h"
#include "host/video/format.h"

namespace host::video {

int threads(int most) { return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(most))); }

void tagyuv(AVCodecContext* codec) {
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
}

namespace {

// The file as it grows, on disk (host/recordfile.h). The muxers seek back
// to fill in sizes, and MP4 reads its samples again to put its index in
// front of them: each reader and writer keeps its own place in it.
struct SpoolFile {
    RecordFile file;
    int64_t size = 0;
};

struct Cursor {
    SpoolFile* spool;
    int64_t pos = 0;
};

int writebytes(void* opaque, uint8_t* buf, int size) {
    auto* c = static_cast<Cursor*>(opaque);
    int fd = fileno(c->spool->file.file());
    for (int done = 0; done < size;) {
        ssize_t n = pwrite(fd, buf + done, size_t(size - done), c->pos + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += int(n);
    }
    c->pos += size;
    c->spool->size = std::max(c->spool->size, c->pos);
    return size;
}

int readbytes(void* opaque, uint8_t* buf, int size) {
    auto* c = static_cast<Cursor*>(opaque);
    if (c->pos >= c->spool->size) return AVERROR_EOF;
    ssize_t n;
    do n = pread(fileno(c->spool->file.file()), buf, size_t(std::min<int64_t>(c->spool->size - c->pos, size)), c->pos);
    while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    c->pos += n;
    return int(n);
}

int64_t seekbytes(void* opaque, int64_t offset, int whence) {
    auto* c = static_cast<Cursor*>(opaque);
    int64_t size = c->spool->size;
    if (whence & AVSEEK_SIZE) return size;
    int64_t base;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = c->pos; break;
        case SEEK_END: base = size; break;
        default: return AVERROR(EINVAL);
    }
    if (base + offset < 0) return AVERROR(EINVAL);
    return c->pos = base + offset;
}

// A stream takes the bytes in order, and cannot go back: the muxer sees no
// seek, and writes the form that needs none (Matroska with no sizes of the
// whole or its index, which a reader does without).
int streambytes(void* opaque, uint8_t* buf, int size) {
    auto* spool = static_cast<SpoolFile*>(opaque);
    return spool->file.put(buf, size_t(size)) ? size : AVERROR(spool->file.error());
}

AVIOContext* openstreamio(SpoolFile* spool) {
    constexpr int kBuffer = 1 << 16;
    auto* buf = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buf) return nullptr;
    AVIOContext* io = avio_alloc_context(buf, kBuffer, 1, spool, nullptr, streambytes, nullptr);
    if (!io) av_free(buf);
    return io;
}

AVIOContext* openspool(Cursor* c, bool writing) {
    constexpr int kBuffer = 1 << 16;
    auto* buf = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buf) return nullptr;
    AVIOContext* io = avio_alloc_context(buf, kBuffer, writing, c, writing ? nullptr : readbytes,
                                         writing ? writebytes : nullptr, seekbytes);
    if (!io) av_free(buf);
    return io;
}

void closespool(AVIOContext* io) {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// A muxer that opens its own file again (MP4 with its index in front) reads the spool.
int reopen(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
    auto* c = new Cursor{static_cast<SpoolFile*>(s->opaque)};
    *pb = openspool(c, false);
    if (!*pb) delete c;
    return *pb ? 0 : AVERROR(ENOMEM);
}

int closereopened(AVFormatContext*, AVIOContext* pb) {
    if (pb) delete static_cast<Cursor*>(pb->opaque);
    closespool(pb);
    return 0;
}

std::string averror(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// The Format of each row of the table, in its order; null for the program's own.
#define BOOTSHOW_FORMAT_OF_program(id) nullptr,
#define BOOTSHOW_FORMAT_OF_video(id) &id,
#define BOOTSHOW_FORMAT_OF(id, maker, ...) BOOTSHOW_FORMAT_OF_##maker(id)
const Format* const kFormats[] = {BOOTSHOW_RECORD_FORMATS(BOOTSHOW_FORMAT_OF)};
#undef BOOTSHOW_FORMAT_OF
#undef BOOTSHOW_FORMAT_OF_video
#undef BOOTSHOW_FORMAT_OF_program

// Pictures wait for the encoder in a queue of their own, so that a run in a
// window goes on while it works; a full queue holds the run back.
constexpr size_t kQueued = 16;
constexpr int kAlign = 64;  // the frames' rows begin on cache lines

class Recorder : public Output {
public:
    Recorder(const Format& format, const VideoSettings& s)
        : format_(format), name_(formatrow(s.format).name), s_(s), width_(int(vpc::kWidth * s.scale)),
          height_(int(vpc::kHeight * s.scale)), pixels_(vpc::kPageBytes) {}
    ~Recorder() override;
    // Sets up the encoder and the muxer, before the run.
    bool open(std::string& error);
    void picture(uint32_t n, const vpc::Picture& pic) override;
    bool finish(uint32_t retraces, std::string& error) override;
    void holdlast(uint32_t retraces) override { hold_ = retraces; }

private:
    struct Shot {
        uint32_t at;  // retraces since the first picture
        std::vector<uint8_t> pixels;
        uint8_t dac[768];
    };
    void work();
    bool encode(Shot& shot, uint32_t until);
    bool fill(Shot& shot);
    bool sendframe(uint32_t at, uint32_t end);
    bool send(AVFrame* frame);
    bool write(AVPacket* packet);
    bool flushstream();
    bool failed(const char* what, int err);

    const Format& format_;
    const char* name_;  // in messages: "the H.264 encoder"
    VideoSettings s_;
    int width_, height_;

    // The run's side: the latest picture queued.
    bool have_ = false;
    uint32_t first_ = 0, last_ = 0;
    uint32_t hold_ = 0;  // retraces the last picture lasts beyond the run
    std::vector<uint8_t> pixels_;
    uint8_t dac_[768] = {};

    std::mutex lock_;
    std::condition_variable ready_, room_;
    std::deque<Shot> queue_;
    std::vector<std::vector<uint8_t>> spare_;  // the pixels of shots encoded, for the next ones
    bool closing_ = false;
    uint32_t end_ = 0;  // when closing: the end of the last picture, in retraces since the first
    std::thread worker_;
    std::string error_;  // the first failure; set by the worker, read after it has stopped

    // The worker's side.
    SpoolFile file_;
    Cursor cursor_{&file_};
    AVIOContext* io_ = nullptr;
    AVFormatContext* mux_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;      // what the encoder takes
    AVBufferPool* pool_ = nullptr;  // the frames' buffers
    std::vector<uint8_t> lines_;    // two rows of the picture's indices at the recording's size
    AVFrame* previous_ = nullptr;   // the frame made last, with its indices and DAC
    std::vector<uint8_t> previouspixels_;
    uint8_t previousdac_[768] = {};
    AVPacket* packet_ = nullptr;
    std::map<int64_t, int64_t> durations_;  // by time stamp: the encoders keep the time, not the length
    int64_t lastduration_ = 0;
    uint32_t maxticks_ = 0;  // the longest frame the format says exactly, in ticks; 0: no limit
    // A picture held longer than that: the packet of time stamp copyof_ is
    // written again for every frame from copiesfrom_ on, up to copiesend_.
    int64_t copyof_ = -1;
    uint32_t copiesfrom_ = 0, copiesend_ = 0;
    uint32_t sequence_ = 0;  // an animated PNG's next fcTL or fdAT number
};

Recorder::~Recorder() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    ready_.notify_all();
    if (worker_.joinable()) worker_.join();
    av_frame_free(&frame_);
    av_frame_free(&previous_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    av_buffer_pool_uninit(&pool_);
    avformat_free_context(mux_);
    closespool(io_);
}

bool Recorder::open(std::string& error) {
    auto fail = [&](const std::string& why) {
        error = "cannot record " + s_.path + ": " + why;
        return false;
    };
    const AVCodec* encoder = avcodec_find_encoder_by_name(format_.encoder);
    if (!encoder) return fail(std::string("this FFmpeg has no ") + name_ + " encoder (" + format_.encoder + ")");
    const AVOutputFormat* muxer = av_guess_format(format_.muxer, nullptr, nullptr);
    if (!muxer) return fail(std::string("this FFmpeg has no ") + format_.muxer + " muxer");
    std::string why;
    if (s_.stream >= 0) file_.file.stream(s_.stream, s_.path);  // the worker blocks the signals: its writes wait
    else if (!file_.file.open(s_.path, why)) return fail(why);
    io_ = file_.file.streaming() ? openstreamio(&file_) : openspool(&cursor_, true);
    if (avformat_alloc_output_context2(&mux_, muxer, nullptr, s_.path.c_str()) < 0 || !io_) return fail("out of memory");
    mux_->pb = io_;
    mux_->flags |= AVFMT_FLAG_CUSTOM_IO;
    mux_->opaque = &file_;
    mux_->io_open = reopen;
    mux_->io_close2 = closereopened;

    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    previous_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !previous_ || !packet_) return fail("out of memory");
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = format_.pixels;
    // One tick a retrace: every picture's time and length are whole ticks.
    av_reduce(&codec_->time_base.num, &codec_->time_base.den, 1000, s_.millihertz, INT_MAX);
    codec_->framerate = av_inv_q(codec_->time_base);
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->thread_count = 1;  // the format may take more
    if (muxer->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *codecoptions = nullptr, *muxoptions = nullptr;
    format_.configure(codec_, &codecoptions, &muxoptions, s_);
    // An animated PNG's delays are fractions of at most 65535 over 65535 s.
    if (std::strcmp(format_.muxer, "apng") == 0) maxticks_ = uint32_t(std::max(1, 65535 / codec_->time_base.num));
    int err = avcodec_open2(codec_, encoder, &codecoptions);
    av_dict_free(&codecoptions);
    if (err < 0) {
        av_dict_free(&muxoptions);
        return fail(std::string("the ") + name_ + " encoder refused its settings (" + averror(err) + ")");
    }

    stream_ = avformat_new_stream(mux_, nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) {
        av_dict_free(&muxoptions);
        return fail("out of memory");
    }
    stream_->time_base = codec_->time_base;
    err = avformat_write_header(mux_, &muxoptions);
    av_dict_free(&muxoptions);
    if (err < 0) return fail(std::string("the ") + format_.muxer + " muxer refused its settings (" + averror(err) + ")");

    pool_ = av_buffer_pool_init(size_t(av_image_get_buffer_size(format_.pixels, width_, height_, kAlign)), nullptr);
    if (!pool_) return fail("out of memory");
    if (s_.scale > 1) lines_.resize(2 * size_t(width_));
    previouspixels_.resize(vpc::kPageBytes);
    return true;
}

void Recorder::picture(uint32_t n, const vpc::Picture& pic) {
    if (have_) {
        last_ = n;
        if (!vpc::difference(pic, pixels_.data(), dac_).any()) return;
    } else {
        have_ = true;
        first_ = last_ = n;
        // The signals that end a run go to the run's own thread (the encoders' threads are the worker's).
        sigset_t block, old;
        sigemptyset(&block);
        for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) sigaddset(&block, sig);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        worker_ = std::thread([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    std::memcpy(pixels_.data(), pic.pixels, vpc::kPageBytes);
    std::memcpy(dac_, pic.dac, sizeof dac_);
    std::unique_lock<std::mutex> hold(lock_);
    // A reader that does not read holds the worker, and the queue fills. A
    // signal then lets the picture in (the run ends at its next poll), and
    // the ending waits for the reader, where a second signal ends the program.
    while (queue_.size() >= kQueued && !(s_.interrupted && s_.interrupted()))
        room_.wait_for(hold, std::chrono::milliseconds(20));
    Shot shot{n - first_, {}, {}};
    if (!spare_.empty()) shot.pixels = std::move(spare_.back()), spare_.pop_back();
    hold.unlock();
    shot.pixels.assign(pic.pixels, pic.pixels + vpc::kPageBytes);
    std::memcpy(shot.dac, pic.dac, sizeof shot.dac);
    hold.lock();
    queue_.push_back(std::move(shot));
    ready_.notify_one();
}

// Each picture goes to the encoder when the next one comes, which tells how
// long it was shown; the last lasts until the end of the run.
void Recorder::work() {
    std::unique_lock<std::mutex> hold(lock_);
    bool ok = true, pending = false;
    Shot shot;
    for (;;) {
        ready_.wait(hold, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) break;
        Shot next = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        hold.unlock();
        if (ok && pending) ok = encode(shot, next.at);
        std::swap(shot, next);
        pending = true;
        hold.lock();
        if (!next.pixels.empty()) spare_.push_back(std::move(next.pixels));
    }
    uint32_t end = end_;
    hold.unlock();
    if (ok && pending) ok = encode(shot, std::max(end, shot.at + 1));
    if (ok) ok = send(nullptr);
}

bool Recorder::failed(const char* what, int err) {
    if (error_.empty()) error_ = std::string(what) + " failed (" + averror(err) + ")";
    return false;
}

// Row y of the picture at the recording's size as palette indices: every
// pixel repeated scale times, into line (a row of the recording).
static const uint8_t* scaledrow(const uint8_t* pixels, int y, uint32_t scale, uint8_t* line) {
    const uint8_t* in = pixels + size_t(y) * vpc::kWidth;
    if (scale == 1) return in;
    for (int x = 0; x < vpc::kWidth; x++) std::memset(line + size_t(x) * scale, in[x], scale);
    return line;
}

// YUV from the palette, BT.709 with limited range: Y for every pixel, Cb and
// Cr the mean of each 2 x 2 block (in 1/64 steps until the mean is rounded).
struct YuvPalette {
    uint8_t y[256];
    int32_t cb[256], cr[256];
    uint8_t cb1[256], cr1[256];  // a block of one colour: its Cb and Cr rounded
};

static void yuvpalette(const uint8_t* dac, YuvPalette& p) {
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    uint8_t rgb[256][3];
    vpc::dacrgb(dac, "RGB", rgb[0]);
    for (int i = 0; i < 256; i++) {
        double r = rgb[i][0] / 255.0, g = rgb[i][1] / 255.0, b = rgb[i][2] / 255.0;
        double luma = kr * r + kg * g + kb * b;
        p.y[i] = uint8_t(std::lround(16 + 219 * luma));
        p.cb[i] = int32_t(std::lround(64 * (128 + 224 * (b - luma) / (2 * (1 - kb)))));
        p.cr[i] = int32_t(std::lround(64 * (128 + 224 * (r - luma) / (2 * (1 - kr)))));
        p.cb1[i] = uint8_t((4 * p.cb[i] + 128) >> 8);
        p.cr1[i] = uint8_t((4 * p.cr[i] + 128) >> 8);
    }
}

// The picture in the encoder's pixels, through the DAC. Most pictures differ
// from the one before in a few rows: where the rows and the DAC are the
// same, the frame's rows are copied from the frame before.
bool Recorder::fill(Shot& shot) {
    // The columns [from, to) of each row that differ from the picture before:
    // all of them when the DAC changed, none when the row is the same.
    int from[vpc::kHeight], to[vpc::kHeight];
    bool samedac = previous_->buf[0] && std::memcmp(previousdac_, shot.dac, sizeof previousdac_) == 0;
    for (int y = 0; y < vpc::kHeight; y++) {
        const uint8_t* was = previouspixels_.data() + size_t(y) * vpc::kWidth;
        const uint8_t* now = shot.pixels.data() + size_t(y) * vpc::kWidth;
        from[y] = 0, to[y] = vpc::kWidth;
        if (!samedac) continue;
        while (from[y] < to[y] && was[from[y]] == now[from[y]]) from[y]++;
        while (to[y] > from[y] && was[to[y] - 1] == now[to[y] - 1]) to[y]--;
    }
    // The columns of output row r of a plane that may differ, whose rows stand
    // for sub rows and its columns for unit pixels each: [first, last).
    struct Span {
        size_t first, last;
    };
    auto changed = [&](int r, int sub, int unit) {
        int lo = vpc::kWidth, hi = 0;
        for (int k = 0; k < sub; k++) {
            int y = (r * sub + k) / int(s_.scale);
            if (from[y] < to[y]) lo = std::min(lo, from[y]), hi = std::max(hi, to[y]);
        }
        if (lo >= hi) return Span{0, 0};
        const int scale = int(s_.scale);
        return Span{size_t(lo * scale / unit), size_t((hi * scale + unit - 1) / unit)};
    };

    // The frame before is written over where the encoder kept nothing of it
    // (it copied the picture, or is done with it), so that only the columns
    // that changed are made; otherwise the picture takes a buffer of its own,
    // and the rest of each row comes from the frame before.
    av_frame_unref(frame_);
    const bool over = previous_->buf[0] && av_buffer_is_writable(previous_->buf[0]);
    if (over) {
        av_frame_move_ref(frame_, previous_);
    } else {
        frame_->format = format_.pixels;
        frame_->width = width_;
        frame_->height = height_;
        frame_->buf[0] = av_buffer_pool_get(pool_);
        if (!frame_->buf[0]) return failed("the picture's buffer", AVERROR(ENOMEM));
        av_image_fill_arrays(frame_->data, frame_->linesize, frame_->buf[0]->data, format_.pixels, width_, height_, kAlign);
    }

    const int scale = int(s_.scale);
    const size_t w = size_t(width_);
    auto row = [&](int plane, int r) { return frame_->data[plane] + ptrdiff_t(r) * frame_->linesize[plane]; };
    // Output row r of a plane as it was, but for its columns [first, last),
    // which the caller makes: the columns that may differ.
    auto keep = [&](int plane, int r, size_t bytes, Span c, size_t columns) {
        if (over || (c.first == 0 && c.last == columns)) return;
        std::memcpy(row(plane, r), previous_->data[plane] + ptrdiff_t(r) * previous_->linesize[plane], bytes);
    };
    // Output row r of a plane whose rows stand for one picture row each, and
    // its first byte from for bytes: the same as row r - 1 when that stands
    // for the same picture row (the rows of a scaled pixel).
    auto repeats = [&](int plane, int r, size_t from, size_t bytes) {
        if (r % scale == 0) return false;
        std::memcpy(row(plane, r) + from, row(plane, r - 1) + from, bytes);
        return true;
    };
    if (format_.pixels == AV_PIX_FMT_YUV420P) {
        YuvPalette p;
        yuvpalette(shot.dac, p);
        for (int r = 0; r < height_; r++) {
            Span cols = changed(r, 1, 1);
            keep(0, r, w, cols, w);
            if (cols.first == cols.last || repeats(0, r, cols.first, cols.last - cols.first)) continue;
            const uint8_t* in = shot.pixels.data() + size_t(r / scale) * vpc::kWidth;
            uint8_t* out = row(0, r);
            if (scale == 1) {
                for (size_t x = cols.first; x < cols.last; x++) out[x] = p.y[in[x]];
            } else {
                for (size_t x = cols.first / scale; x < cols.last / scale; x++) std::memset(out + x * scale, p.y[in[x]], scale);
            }
        }
        // A row of Cb and Cr stands for two output rows: the same as the row
        // before when both of its rows stand for the same picture rows.
        int ya = -1;
        const uint8_t* a = nullptr;
        for (int r = 0; r < height_ / 2; r++) {
            Span cols = changed(r, 2, 2);
            keep(1, r, w / 2, cols, w / 2), keep(2, r, w / 2, cols, w / 2);
            if (cols.first == cols.last) continue;
            int y0 = 2 * r / scale, y1 = (2 * r + 1) / scale;
            uint8_t *cb = row(1, r), *cr = row(2, r);
            if (r > 0 && y0 == (2 * r - 2) / scale && y1 == (2 * r - 1) / scale) {
                std::memcpy(cb + cols.first, row(1, r - 1) + cols.first, cols.last - cols.first);
                std::memcpy(cr + cols.first, row(2, r - 1) + cols.first, cols.last - cols.first);
                continue;
            }
            if (y0 != ya) a = scaledrow(shot.pixels.data(), y0, s_.scale, lines_.data()), ya = y0;
            const uint8_t* b = y1 == y0 ? a : scaledrow(shot.pixels.data(), y1, s_.scale, lines_.data() + w);
            for (size_t x = cols.first; x < cols.last; x++) {
                uint8_t i = a[2 * x], j = a[2 * x + 1], k = b[2 * x], l = b[2 * x + 1];
                if (i == j && i == k && i == l) {  // most blocks are of one colour
                    cb[x] = p.cb1[i], cr[x] = p.cr1[i];
                    continue;
                }
                cb[x] = uint8_t((p.cb[i] + p.cb[j] + p.cb[k] + p.cb[l] + 128) >> 8);
                cr[x] = uint8_t((p.cr[i] + p.cr[j] + p.cr[k] + p.cr[l] + 128) >> 8);
            }
        }
    } else {
        // RGB24 or BGR0: the bytes of each index's colour.
        const size_t bytes = format_.pixels == AV_PIX_FMT_RGB24 ? 3 : 4;
        uint8_t lut[256][4];
        vpc::dacrgb(shot.dac, bytes == 3 ? "RGB0" : "BGR0", lut[0]);
        for (int r = 0; r < height_; r++) {
            Span cols = changed(r, 1, 1);
            keep(0, r, w * bytes, cols, w);
            if (cols.first == cols.last || repeats(0, r, cols.first * bytes, (cols.last - cols.first) * bytes)) continue;
            const uint8_t* in = shot.pixels.data() + size_t(r / scale) * vpc::kWidth;
            uint8_t* out = row(0, r) + cols.first * bytes;
            auto put = [&](auto bytes) {  // a constant: the copy of a pixel is one move
                for (size_t x = cols.first / scale; x < cols.last / scale; x++)
                    for (int k = 0; k < scale; k++, out += bytes) std::memcpy(out, lut[in[x]], bytes);
            };
            if (bytes == 4) put(std::integral_constant<size_t, 4>());
            else put(std::integral_constant<size_t, 3>());
        }
    }
    av_frame_unref(previous_);
    int err = av_frame_ref(previous_, frame_);
    if (err < 0) return failed("the picture's buffer", err);
    std::memcpy(previousdac_, shot.dac, sizeof previousdac_);
    std::swap(previouspixels_, shot.pixels);  // the shot's buffer goes on to hold the next one's
    return true;
}

// A picture shown longer than the format can say exactly goes on in frames
// of the same picture, each as long as a frame can be, the last for the
// rest. The encoder makes one of them and the others are its packet again:
// a frame stores the rectangle that changed from the canvas as the frame
// before left it, and leaves the canvas the same way whenever it is shown
// again, so that the next picture finds what the encoder made it against.
// The file's first frame is the PNG's own image, which no later frame may
// be: there the encoder makes the second too, and that is written again.
// A day's hold took 80 frames to encode, 11 ms each at scale 1, 1 s at
// scale 8, and a signal waited for them.
bool Recorder::encode(Shot& shot, uint32_t until) {
    if (!fill(shot)) return false;
    uint32_t at = shot.at, most = maxticks_ ? maxticks_ : UINT32_MAX;
    if (until - at <= most) return sendframe(at, until);
    uint32_t last = at + (until - at - 1) / most * most;  // the start of the last frame
    uint32_t made = sequence_ == 0 ? 2 : 1;               // frames the encoder makes
    copyof_ = at + (made - 1) * most, copiesfrom_ = uint32_t(copyof_) + most, copiesend_ = until;
    for (uint32_t k = 0; k < made; k++) {
        uint32_t from = at + k * most;
        if (from > last) break;
        if (!sendframe(from, from == last ? until : from + most)) return false;
    }
    lastduration_ = until - last;
    return true;
}

// Frame_ again, from tick at to end, after the first time.
bool Recorder::sendframe(uint32_t at, uint32_t end) {
    if (!frame_->buf[0]) {
        int err = av_frame_ref(frame_, previous_);
        if (err < 0) return failed("the picture's buffer", err);
    }
    frame_->pts = at;
    frame_->pkt_duration = end - at;
    durations_[at] = end - at;
    lastduration_ = end - at;
    bool ok = send(frame_);
    av_frame_unref(frame_);
    return ok;
}

// An animated PNG numbers its fcTL and fdAT chunks in one sequence through
// the file: the chunks of every packet take the next numbers, so that a
// packet written twice is numbered on. The packet is a run of PNG chunks.
static bool renumber(AVPacket* packet, uint32_t& sequence) {
    if (av_packet_make_writable(packet) < 0) return false;
    const AVCRC* crc = av_crc_get_table(AV_CRC_32_IEEE_LE);
    uint8_t* p = packet->data;
    for (size_t at = 0; at + 12 <= size_t(packet->size);) {
        uint8_t* chunk = p + at;
        size_t length = size_t(chunk[0]) << 24 | size_t(chunk[1]) << 16 | size_t(chunk[2]) << 8 | chunk[3];
        if (length > size_t(packet->size) - at - 12) return false;
        if ((std::memcmp(chunk + 4, "fcTL", 4) == 0 || std::memcmp(chunk + 4, "fdAT", 4) == 0) && length >= 4) {
            AV_WB32(chunk + 8, sequence++);
            AV_WB32(chunk + 8 + length, av_crc(crc, 0xFFFFFFFF, chunk + 4, length + 4) ^ 0xFFFFFFFF);
        }
        at += length + 12;
    }
    return true;
}

// Hands a frame to the encoder (null: the end) and what it gives back to the muxer.
bool Recorder::send(AVFrame* frame) {
    int err = avcodec_send_frame(codec_, frame);
    if (err < 0) return failed(name_, err);
    for (;;) {
        err = avcodec_receive_packet(codec_, packet_);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) return failed(name_, err);
        auto d = durations_.find(packet_->pts);
        if (d != durations_.end()) packet_->duration = d->second, durations_.erase(d);
        AVPacket* copy = packet_->pts == copyof_ ? av_packet_clone(packet_) : nullptr;
        if (packet_->pts == copyof_ && !copy) return failed("the packet's copy", AVERROR(ENOMEM));
        bool ok = write(packet_);
        for (uint64_t at = copiesfrom_; ok && copy && at < copiesend_; at += maxticks_) {
            AVPacket* again = av_packet_clone(copy);
            if (!again) {
                ok = failed("the packet's copy", AVERROR(ENOMEM));
                break;
            }
            again->pts = again->dts = int64_t(at);
            again->duration = int64_t(std::min<uint64_t>(maxticks_, copiesend_ - at));
            ok = write(again);
            av_packet_free(&again);
        }
        if (copy) copyof_ = -1;
        av_packet_free(&copy);
        if (!ok) return false;
    }
}

// A packet to the muxer, its times in ticks.
bool Recorder::write(AVPacket* packet) {
    if (std::strcmp(format_.muxer, "apng") == 0 && !renumber(packet, sequence_))
        return failed("the animated PNG's numbering", AVERROR_INVALIDDATA);
    av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    int err = av_interleaved_write_frame(mux_, packet);
    if (err < 0) return failed(format_.muxer, err);
    return !file_.file.streaming() || flushstream();
}

// A stream's reader gets every frame as soon as the muxer has it: Matroska
// ends its cluster (one a frame), and the bytes go out.
bool Recorder::flushstream() {
    int err = av_write_frame(mux_, nullptr);
    if (err < 0) return failed(format_.muxer, err);
    avio_flush(io_);
    if (io_->error < 0) return failed(format_.muxer, io_->error);
    return file_.file.flush() || failed(format_.muxer, AVERROR(file_.file.error()));
}

bool Recorder::finish(uint32_t, std::string& error) {
    if (!have_) return true;
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        end_ = last_ + 1 + hold_ - first_;  // the last picture lasts until the retrace after the last one seen, and for the hold
    }
    ready_.notify_all();
    worker_.join();
    have_ = false;
    if (error_.empty()) {
        // An animated PNG's last frame lasts as long as the muxer is told.
        if (std::strcmp(format_.muxer, "apng") == 0)
            av_opt_set_q(mux_->priv_data, "final_delay", av_mul_q(AVRational{int(lastduration_), 1}, codec_->time_base), 0);
        int err = av_write_trailer(mux_);
        if (err < 0) failed(format_.muxer, err);
        avio_flush(io_);
        if (io_->error < 0) failed(format_.muxer, io_->error);
    }
    if (!error_.empty()) {
        // A stream that failed says so as a file that failed would (a reader gone away: Broken pipe).
        error = file_.file.error() ? file_.file.streamerror() : "cannot write " + s_.path + ": " + error_;
        return false;
    }
    if (file_.file.streaming()) return file_.file.endstream(error);
    return s_.write(s_.path, [&](std::FILE* f) { return file_.file.copyto(f); }, error);
}

}  // namespace

Output* makerecorder(const VideoSettings& settings, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);  // every message is the program's one line
    const Format* format = kFormats[int(settings.format)];
    if (!format) {
        error = std::string("the video module makes no ") + formatrow(settings.format).name;
        return nullptr;
    }
    auto recorder = std::make_unique<Recorder>(*format, settings);
    if (!recorder->open(error)) return nullptr;
    return recorder.release();
}

}  // namespace host::video
