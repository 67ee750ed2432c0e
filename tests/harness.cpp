#include "tests/harness.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "author/author.h"
#include "authortest.h"
#include "control/main.h"
#include "display/display.h"
#include "display/font.h"
#include "host/ending.h"
#include "raster/raster.h"
#include "show/show.h"

using namespace bootshow;

void resetsystem() {
    video = VideoState{};
    palette = PaletteTable{};
    swaprb = 0;
    cursor = 0;
    fontsource = FontSource{};
    emblemstate = EmblemState{};
    std::memset(passbuf, 0, sizeof passbuf);
}

void Bench::boot(const vpc::Profile& profile, const std::string& keys, vpc::Refresh rate) {
    std::vector<common::KeyEvent> events;
    std::string error;
    if (!common::parsekeys(keys, events, error)) FAIL() << error;
    host_ = std::make_unique<host::HeadlessHost>(events);
    vpc::reset(profile, host_.get(), rate);
    host_->typeearlykeys();
    resetsystem();
    vpc::failalloc(0);
    host::setending([](int status) { throw RunEnded{status}; });
}

void Bench::TearDown() { host::setending(nullptr); }

void Bench::vesa() { vesainit(kVesaMode); }

int Bench::runmain(std::vector<std::string> args) {
    args.insert(args.begin(), "bootshow");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return bootshow::main(int(args.size()), argv.data());
    } catch (const RunEnded& e) {
        return e.status;
    }
}

std::string configuredpassword() {
    std::FILE* f = std::fopen(BOOTSHOW_CACHE_FILE, "r");
    if (!f) return {};
    const std::string key = "BOOTSHOW_AUTHOR_PASSWORD:STRING=";
    std::string value;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::string s = line;
        if (s.rfind(key, 0) != 0) continue;
        value = s.substr(key.size());
        if (!value.empty() && value.back() == '\n') value.pop_back();
        // CMake quotes a value that ends in a space or a tab.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
            std::string inner = value.substr(1, value.size() - 2);
            if (!inner.empty() && (inner.back() == ' ' || inner.back() == '\t')) value = inner;
        }
        break;
    }
    std::fclose(f);
    return value;
}

int runprogram(const std::string& args, std::string* err) {
    std::string errfile = ::testing::TempDir() + "stderr" + std::to_string(getpid());
    std::string cmd = std::string(BOOTSHOW_BIN) + " " + args + " 2>" + errfile;
    int status = std::system(cmd.c_str());
    if (err) {
        err->clear();
        if (std::FILE* f = std::fopen(errfile.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) err->append(buf, n);
            std::fclose(f);
        }
    }
    std::remove(errfile.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
