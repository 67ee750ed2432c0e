// BOOTSHOW.EFI: the show on the virtual PC as a UEFI application. The
// firmware starts it with its image handle and system table; it ends
// through Exit with the show's status, so that a boot menu goes on.
#include <string>
#include <vector>

#include "common/status.h"
#include "control/main.h"
#include "pc/virt/vpc.h"
#include "uefi/clock.h"
#include "uefi/efi.h"
#include "uefi/host.h"
#include "uefi/keys.h"
#include "uefi/options.h"
#include "uefi/runtime.h"
#include "uefi/screen.h"

namespace uefi {

static Screen* current;  // the screen, once it is open, for a fatal end

void print(const char* text) {
    char16_t line[128];
    size_t n = 0;
    auto flush = [&] {
        line[n] = 0;
        efi::st->conout->outputstring(efi::st->conout, line);
        n = 0;
    };
    for (; *text; text++) {
        if (n + 3 >= sizeof line / sizeof line[0]) flush();
        uint8_t c = uint8_t(*text);
        if (c == '\n') line[n++] = '\r';
        line[n++] = c < 0x80 ? char16_t(c) : u'?';
    }
    flush();
}

void fatal(const char* message) { finish(current, common::kStatusAborted, message); }

[[noreturn]] static void run(std::vector<std::string>& words) {
    static Screen screen;  // some 600 KB: not on the firmware's stack
    const char* error = nullptr;
    if (!screen.open(error)) finish(nullptr, common::kStatusRefused, error);
    current = &screen;
    std::vector<char*> argv;
    static char name[] = "BOOTSHOW.EFI";
    argv.push_back(name);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    startclock();
    static FirmwareHost host(screen);
    vpc::reset(vpc::Profile{}, &host, vpc::hertz(60));
    host.poweron();
    host.end(bootshow::main(int(argv.size() - 1), argv.data()) & 0xFF);
}

}  // namespace uefi

extern "C" efi::Status efi_main(efi::Handle image, efi::SystemTable* st) {
    efi::image = image;
    efi::st = st;
    efi::bs = st->bootservices;
    uefi::construct();
    efi::bs->setwatchdogtimer(0, 0, 0, nullptr);  // the start screen may wait for hours
    st->conout->enablecursor(st->conout, false);
    uefi::openkeys();
    std::vector<std::string> words;
    std::string error;
    if (!uefi::readoptions(words, error)) uefi::finish(nullptr, common::kStatusUsage, error.c_str());
    uefi::run(words);
}
