// --screenshot: the last picture of a run as a PNG.
#pragma once

#include <cstdint>
#include <string>

#include "host/output.h"

namespace host {

// The last picture the display showed, written as writepng does when the run ends.
class Screenshot : public Output {
public:
    explicit Screenshot(std::string path, uint32_t scale = 1) : path_(std::move(path)), scale_(scale) {}
    void picture(uint32_t n, const vpc::Picture& pic) override;
    // Nothing is written when no picture was shown.
    bool finish(uint32_t retraces, std::string& error) override;

private:
    std::string path_;
    uint32_t scale_;
    bool have_ = false;
    uint8_t pixels_[vpc::kPageBytes];
    uint8_t dac_[768];
};

}  // namespace host
