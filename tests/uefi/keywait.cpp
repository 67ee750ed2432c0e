// KEYWAIT.EFI, for the tests: a boot service driver that tells the test when
// a program sleeps until a key. It puts a WaitForEvent of its own in the boot
// services table, which writes a 'K' to QEMU's debug console (I/O port E9h)
// whenever the events waited for include the console's key event, then waits
// as the firmware's does. BOOTSHOW.EFI waits so only once it polls the key
// queue and nothing else can change: after the flush that begins every wait
// for a key, so that a key sent once the 'K' has come is the one the wait
// takes (a key sent as soon as the picture stands may enter the queue at the
// next retrace, before the flush, and be thrown away). The UEFI shell loads
// it (load KEYWAIT.EFI) before it starts BOOTSHOW.EFI.
#include "uefi/efi.h"

namespace {

efi::SystemTable* st;
efi::Status (*firmwarewait)(uint64_t, efi::Event*, uint64_t*);

void outb(uint16_t port, uint8_t value) { __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

// The console's key events as they are now: the shell may change the console.
bool keyevent(efi::Event e) {
    if (e == st->conin->waitforkey) return true;
    void* p = nullptr;
    return st->bootservices->handleprotocol(st->consoleinhandle, &efi::kSimpleTextInputExGuid, &p) == efi::kSuccess &&
           e == static_cast<efi::SimpleTextInputEx*>(p)->waitforkeyex;
}

efi::Status waitforevent(uint64_t n, efi::Event* events, uint64_t* index) {
    for (uint64_t i = 0; i < n; i++)
        if (keyevent(events[i])) {
            outb(0xE9, 'K');
            break;
        }
    return firmwarewait(n, events, index);
}

}  // namespace

extern "C" efi::Status efi_main(efi::Handle, efi::SystemTable* table) {
    st = table;
    firmwarewait = table->bootservices->waitforevent;
    table->bootservices->waitforevent = waitforevent;
    return efi::kSuccess;
}
