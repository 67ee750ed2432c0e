/*
 * Plays the show headless on a virtual PC with a key script and collects its pictures for the
 * tests to compare with. The run reports scanned pictures to Recorder, which is the machine's
 * host, and it ends by an exception that unwinds into reference().
 */
#include "tests/splash/reference.h"

#include <stdexcept>

#include "common/virtualhost.h"
#include "control/main.h"
#include "splash/show.h"

namespace splashtest {

namespace {

struct Ended {};

class Recorder : public common::VirtualHost {
public:
    using common::VirtualHost::VirtualHost;
    [[noreturn]] void end(int) override { throw Ended{}; }
    std::vector<Numbered> pictures;

protected:
    void scanned(uint32_t n, const vpc::Picture& pic) override {
        if (!pic.pixels || !pic.changed) return;
        Rgb rgb(vpc::kPageBytes);
        for (size_t i = 0; i < rgb.size(); i++) {
            const uint8_t* c = pic.dac + 3 * pic.pixels[i];
            // Widens a 6-bit DAC level to 8 bits, so that 63 becomes 255 and 32 becomes 130.
            auto level = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
            rgb[i] = level(c[0]) << 16 | level(c[1]) << 8 | level(c[2]);
        }
        if (pictures.empty() || pictures.back().rgb != rgb) pictures.push_back({n, std::move(rgb)});
    }
};

}  // namespace

std::vector<Numbered> reference(const std::vector<std::string>& options, const std::string& keys) {
    std::vector<common::KeyEvent> events;
    std::string error;
    if (!common::parsekeys(keys, events, error)) throw std::runtime_error(error);
    Recorder host(events);
    vpc::reset(vpc::Profile{}, &host);
    host.typeearlykeys();
    bootshow::resetsystem();
    try {
        splash::runsystem(options);
    } catch (const Ended&) {
    }
    // The machine is global and host is local: the pointer must not outlive this call.
    vpc::machine.host = nullptr;
    return host.pictures;
}

const Rgb& shownat(const std::vector<Numbered>& pictures, uint32_t n) {
    // Relies on ascending retraces; an empty list makes at() throw.
    size_t i = 0;
    while (i + 1 < pictures.size() && pictures[i + 1].retrace <= n) i++;
    return pictures.at(i).rgb;
}

}  // namespace splashtest
