/*
 * Finds a shared object by name, opens it and asks its one exported function for the interface of
 * the wanted version. The folder of the running executable is tried first, then the install's
 * library folder worked out from it. An interface once obtained stays in a table for the process,
 * so later calls for that name touch no file.
 */
#include "host/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>

#ifndef BOOTSHOW_MODULE_RELDIR
#define BOOTSHOW_MODULE_RELDIR "../lib/bootshow"  // from the install's bin
#endif

namespace host {

namespace fs = std::filesystem;

static fs::path programdir() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure the current directory stands in.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? fs::path(std::string(self, size_t(n))).parent_path() : fs::current_path();
}

using Entry = const void* (*)(uint32_t version);

const void* loadmodule(const std::string& name, uint32_t version, std::string& error) {
    static std::map<std::string, const void*> loaded;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    std::string file = "bootshow-" + name + ".so";
    fs::path beside = programdir(), installed = (beside / BOOTSHOW_MODULE_RELDIR).lexically_normal();
    for (const fs::path& dir : {beside, installed}) {
        fs::path path = dir / file;
        // Only an absent file moves the search on: one that exists but fails below ends it with
        // its own error.
        if (access(path.c_str(), F_OK) != 0) continue;
        // RTLD_LOCAL: its libraries stay its own; never closed, as the process ends soon after.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = std::string("cannot load ") + path.string() + ": " + dlerror();
            return nullptr;
        }
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "bootshow_module"));
        if (!entry) {
            error = path.string() + " is not a module of bootshow";
            return nullptr;
        }
        const void* api = entry(version);
        if (!api) {
            error = path.string() + " is from another build of bootshow";
            return nullptr;
        }
        return loaded[name] = api;
    }
    error = file + " is neither beside the program (" + beside.string() + ") nor in " + installed.string();
    return nullptr;
}

}  // namespace host
