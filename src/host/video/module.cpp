// The video module's entry (host/module.h).
#include "host/video/format.h"

extern "C" const void* bootshow_module(uint32_t version) {
    static const host::VideoModule api{host::video::makerecorder};
    return version == host::kVideoModuleVersion ? &api : nullptr;
}
