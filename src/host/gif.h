// The whole run as an animated GIF: the pictures the display showed, each
// for as long as it was shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/output.h"
#include "host/recordfile.h"
#include "common/picture.h"

struct GifFileType;
struct ColorMapObject;

namespace host {

// GIF delays are whole centiseconds, and many viewers play delays under 2 cs
// slowly. Picture changes are sampled on the centisecond grid (a picture
// starts at the first whole centisecond of its display); a frame that would
// last 1 cs gives way to the picture after it, which then starts up to 1 cs
// early. So every delay is at least 2 cs, every frame starts within 1 cs of
// its picture, and every picture shown for 2 cs or more is in the file.
// The file lasts as long as the run, within 1 cs; only a last picture shown
// for less than 2 cs is held for 2. Times come from the retrace clock at the
// true rate (59.94 Hz is not 60), and a picture shown longer than the longest
// delay (65535 cs) goes on in frames of one transparent pixel.
// Frames carry only the rectangle that changed, with unchanged pixels
// transparent, and a local colour table where the DAC differs from the first.
// At a scale above 1 every pixel is a square of scale x scale pixels; loop
// makes a player start it again at the end, for ever.
class GifRecorder : public Output {
public:
    // stream: the output opened to take the file as it is made (host/outputfile.h's openstream), or -1.
    GifRecorder(std::string path, vpc::Refresh refresh, uint32_t scale = 1, bool loop = false, int stream = -1);
    ~GifRecorder() override;
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Writes the file whole (the rest of a stream); nothing when no picture was shown.
    bool finish(uint32_t retraces, std::string& error) override;
    void holdlast(uint32_t retraces) override { hold_ = retraces; }

    uint32_t frameswritten() const { return frames_; }

private:
    uint64_t centiseconds(uint32_t n) const;  // start of retrace n on the grid, from the first picture
    void take(const vpc::Picture& pic);
    bool emit(uint64_t delay);
    bool begin(uint32_t delay, int transparent, const common::Rect& r, ColorMapObject* local);
    bool hold(uint64_t delay);
    static int put(GifFileType* gif, const uint8_t* data, int len);

    std::string path_;
    vpc::Refresh rate_;
    uint32_t scale_;
    bool loop_;
    bool have_ = false;
    uint32_t first_ = 0, last_ = 0;    // retraces of the first and the latest picture
    uint32_t hold_ = 0;                // retraces the last picture lasts beyond the run
    uint64_t start_ = 0;               // the pending frame's start, cs
    std::vector<uint8_t> pixels_;      // the pending frame's picture
    uint8_t dac_[768] = {};
    uint8_t globaldac_[768] = {};      // the first picture's DAC: the global colour table
    std::vector<uint8_t> shown_;       // the picture written last: a player shows its colours
    uint32_t shownlut_[256] = {};      // and its DAC, as RGB
    common::IndexBoxes boxes_;         // where each index occurs in shown_
    RecordFile file_;                  // the file as it grows, or the stream
    int writeerror_ = 0;               // errno of a write to it that failed
    std::string openerror_;            // why it could not be made
    GifFileType* gif_ = nullptr;
    uint32_t frames_ = 0;
    bool failed_ = false;
    int giferror_ = 0;                 // giflib's error code, when it failed
};

}  // namespace host
