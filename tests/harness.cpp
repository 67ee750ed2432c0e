/*
 * Supports the tests in two ways: in-process runs on a virtual PC, and shell commands run as child
 * processes. For the first, boot installs an ending handler that throws RunEnded, and runmain
 * catches it and returns its status, so boot has to come before runmain. For the second, shell
 * sends both output streams to temporary files and reads them back into an Outcome, which the
 * other command runners build on.
 */
#include "tests/harness.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "author/author.h"
#include "authortest.h"
#include "control/main.h"
#include "display/display.h"
#include "display/font.h"
#include "host/ending.h"
#include "raster/raster.h"
#include "show/show.h"

using namespace bootshow;

void Bench::boot(const vpc::Profile& profile, const std::string& keys, vpc::Refresh rate) {
    std::vector<common::KeyEvent> events;
    std::string error;
    // A bad key script fails the test here and returns before the host or the machine is touched.
    if (!common::parsekeys(keys, events, error)) FAIL() << error;
    host_ = std::make_unique<host::HeadlessHost>(events);
    vpc::reset(profile, host_.get(), rate);
    host_->typeearlykeys();
    bootshow::resetsystem();
    vpc::failalloc(0);
    host::setending([](int status) { throw RunEnded{status}; });
}

void Bench::TearDown() { host::setending(nullptr); }

void Bench::vesa() { ASSERT_TRUE(vesainit(kVesaMode)) << "the adapter refused mode 0x101"; }

int Bench::runmain(std::vector<std::string> args) {
    args.insert(args.begin(), "bootshow");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The pointers lead into the strings of args, so args must not change from here on. The
    // closing null is what C promises a main at argv[argc].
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
            // The quotes go only when the inner text ends in a blank: 'ab ' becomes ab with its
            // space, while 'ab' keeps its quotes as part of the value.
            std::string inner = value.substr(1, value.size() - 2);
            if (!inner.empty() && (inner.back() == ' ' || inner.back() == '\t')) value = inner;
        }
        break;
    }
    std::fclose(f);
    return value;
}

std::string readfile(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> treelisting(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().lexically_relative(dir));
    std::sort(names.begin(), names.end());
    return names;
}

Outcome shell(const std::string& cmd) {
    static int calls = 0;
    // The process id keeps test processes running side by side apart, and the counter keeps calls
    // within one process apart.
    std::string base = ::testing::TempDir() + "shell-" + std::to_string(getpid()) + "-" + std::to_string(++calls);
    // The parentheses make the redirections cover a whole list or pipeline, not just its last
    // command.
    int status = std::system(("(" + cmd + ") >" + base + ".out 2>" + base + ".err").c_str());
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readfile(base + ".out"),
              readfile(base + ".err")};
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

std::set<std::string> loaded(const std::string& report) {
    std::set<std::string> names;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        // With file= at 10 and the next blank at 24, the name is the 9 characters from 15. Without
        // a blank the length is huge and substr stops at the line's end.
        std::string name = line.substr(at + 5, line.find_first_of(" \t", at) - at - 5);
        names.insert(std::filesystem::path(name).filename());
    }
    return names;
}

Outcome shellwithoutdisplay(const std::string& cmd, const std::string& dir) {
    // A failed cd skips the command, so it never runs in the wrong folder.
    return shell("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY " + cmd);
}

int runprogram(const std::string& args, std::string* err) {
    Outcome r = shell(std::string(BOOTSHOW_BIN) + " " + args);
    if (err) *err = r.err;
    return r.status;
}
