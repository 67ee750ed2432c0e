#include "uefi/host.h"

#include <cstdio>

#include "common/status.h"
#include "uefi/clock.h"
#include "uefi/keys.h"
#include "uefi/runtime.h"

namespace uefi {

uint64_t FirmwareHost::clock() { return clockns(); }

void FirmwareHost::sleepuntil(uint64_t deadline) { uefi::sleepuntil(deadline); }

// Nothing but a key can change what the program does: WaitForEvent until one comes.
bool FirmwareHost::sleepforkey() {
    waitforkeys();
    vpc::typekeys(takekeys());
    return true;
}

// Keys typed meanwhile enter the machine's key queue at the start of every retrace.
void FirmwareHost::scanned(uint32_t, const vpc::Picture& pic) {
    vpc::typekeys(takekeys());
    screen_.show(pic);
}

void FirmwareHost::modeset(uint16_t mode) {
    uint64_t since = clock();
    if (mode == 0x0101) screen_.graphics();
    else screen_.text();
    stalled(since);
}

// The screen stands for good: once the picture of the next retrace is out,
// it stays until a key.
void FirmwareHost::hold() {
    nextretrace();
    finish(&screen_, common::kStatusStopped);
}

void FirmwareHost::end(int status) { finish(&screen_, status); }

void finish(Screen* screen, int status, const char* message) {
    if (screen && screen->showing()) {
        takekeys();  // what was typed while the picture came is not the key that ends it
        waitforkeys();
        takekeys();
        screen->text();
    }
    stopclock();
    if (message) {
        print(message);
        print("\n");
    }
    char line[64];
    std::snprintf(line, sizeof line, "BOOTSHOW ended with status %d.\n", status);
    print(line);
    takekeys();
    waitforkeys();
    takekeys();
    efi::bs->exit(efi::image, efi::Status(status), 0, nullptr);
    for (;;) {
    }
}

}  // namespace uefi
