// HIDE640.EFI, for the tests: a boot service driver that makes the machine a
// firmware without a 640 x 480 mode. On every handle with a graphics output
// it puts one of its own in place of the firmware's, which offers every mode
// of the firmware's but 640 x 480 and hands everything else on, and it
// switches them to 1400 x 1050 (or 1280 x 1024), where the picture fits at
// twice its size. The UEFI shell loads it (load HIDE640.EFI) before it starts
// BOOTSHOW.EFI.
#include "uefi/efi.h"

namespace {

constexpr int kMaxOutputs = 8;
constexpr uint32_t kMaxModes = 256;

struct Hidden {
    efi::GraphicsOutput gop;  // first: the firmware's calls get its address
    efi::GraphicsOutput* real;
    efi::GraphicsMode mode;
    uint32_t modes[kMaxModes];  // the firmware's numbers of ours
    uint32_t count;
};

Hidden outputs[kMaxOutputs];

Hidden& of(efi::GraphicsOutput* gop) { return *reinterpret_cast<Hidden*>(gop); }

void sync(Hidden& h) {
    h.mode = *h.real->mode;
    h.mode.maxmode = h.count;
    for (uint32_t i = 0; i < h.count; i++)
        if (h.modes[i] == h.real->mode->mode) h.mode.mode = i;
}

efi::Status querymode(efi::GraphicsOutput* gop, uint32_t mode, uint64_t* n, efi::ModeInfo** info) {
    Hidden& h = of(gop);
    return mode < h.count ? h.real->querymode(h.real, h.modes[mode], n, info) : efi::kUnsupported;
}

efi::Status setmode(efi::GraphicsOutput* gop, uint32_t mode) {
    Hidden& h = of(gop);
    if (mode >= h.count) return efi::kUnsupported;
    efi::Status s = h.real->setmode(h.real, h.modes[mode]);
    sync(h);
    return s;
}

efi::Status blt(efi::GraphicsOutput* gop, efi::BltPixel* b, efi::BltOperation op, uint64_t sx, uint64_t sy,
                uint64_t dx, uint64_t dy, uint64_t w, uint64_t h, uint64_t delta) {
    efi::GraphicsOutput* real = of(gop).real;
    return real->blt(real, b, op, sx, sy, dx, dy, w, h, delta);
}

// Wraps the graphics output on handle; the mode where the picture fits twice, or UINT32_MAX.
uint32_t hide(efi::BootServices* bs, efi::Handle handle, Hidden& h) {
    void* p = nullptr;
    if (bs->handleprotocol(handle, &efi::kGraphicsOutputGuid, &p) != efi::kSuccess) return UINT32_MAX;
    h.real = static_cast<efi::GraphicsOutput*>(p);
    uint32_t big = UINT32_MAX;
    for (uint32_t m = 0; m < h.real->mode->maxmode && h.count < kMaxModes; m++) {
        efi::ModeInfo* info = nullptr;
        uint64_t n = 0;
        if (h.real->querymode(h.real, m, &n, &info) != efi::kSuccess) continue;
        uint32_t w = info->width, ht = info->height;
        if (w == 640 && ht == 480) continue;
        if ((w == 1400 && ht == 1050) || (w == 1280 && ht == 1024 && big == UINT32_MAX)) big = h.count;
        h.modes[h.count++] = m;
    }
    h.gop = efi::GraphicsOutput{querymode, setmode, blt, &h.mode};
    sync(h);
    using Reinstall = efi::Status (*)(efi::Handle, const efi::Guid*, void*, void*);
    auto reinstall = reinterpret_cast<Reinstall>(bs->reinstallprotocolinterface);
    if (reinstall(handle, &efi::kGraphicsOutputGuid, h.real, &h.gop) != efi::kSuccess) return UINT32_MAX;
    return big;
}

}  // namespace

extern "C" efi::Status efi_main(efi::Handle, efi::SystemTable* st) {
    efi::BootServices* bs = st->bootservices;
    using LocateHandles = efi::Status (*)(uint32_t type, const efi::Guid*, void* key, uint64_t* n, efi::Handle** handles);
    auto locate = reinterpret_cast<LocateHandles>(bs->locatehandlebuffer);
    uint64_t n = 0;
    efi::Handle* handles = nullptr;
    constexpr uint32_t kByProtocol = 2;
    if (locate(kByProtocol, &efi::kGraphicsOutputGuid, nullptr, &n, &handles) != efi::kSuccess) return efi::kNotFound;
    for (uint64_t i = 0; i < n && i < kMaxOutputs; i++) {
        uint32_t big = hide(bs, handles[i], outputs[i]);
        if (big != UINT32_MAX) setmode(&outputs[i].gop, big);
    }
    bs->freepool(handles);
    return efi::kSuccess;
}
