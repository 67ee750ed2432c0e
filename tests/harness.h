// The test bench: a fresh virtual PC in virtual time, the system's globals
// at their start values, and a run's end turned into an exception.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/keys.h"
#include "control/main.h"
#include "host/headless.h"
#include "pc/virt/vpc.h"

// Thrown where the program would end (quit, a hold that ran out).
struct RunEnded {
    int status;
};

class Bench : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override;

    // Power-on with an adapter profile and, optionally, a key script.
    void boot(const vpc::Profile& profile = {}, const std::string& keys = "", vpc::Refresh rate = vpc::hertz(60));
    // vesainit(0x101) as the run sequence makes it.
    void vesa();
    // The system's main with these arguments; its status, or that of the end it came to.
    int runmain(std::vector<std::string> args);

    std::unique_ptr<host::HeadlessHost> host_;
};

// The author password the build was configured with, read from the build
// folder's CMakeCache.txt when the test runs: the cache is its only copy.
std::string configuredpassword();

// The bytes of a file; empty when it cannot be read.
std::string readfile(const std::string& path);
// The names in folder dir, sorted.
std::vector<std::string> listing(const std::string& dir);
// Every file and folder below dir, as paths from dir, sorted.
std::vector<std::string> treelisting(const std::string& dir);

// What a shell command line did: its exit status (128 + the signal that
// ended it) and what it wrote to stdout and stderr.
struct Outcome {
    int status;
    std::string out, err;
};
// Runs cmd, which may be a list or a pipeline, through the shell.
Outcome shell(const std::string& cmd);
// Runs a simple command in folder dir without a display (DISPLAY and WAYLAND_DISPLAY unset).
Outcome shellwithoutdisplay(const std::string& cmd, const std::string& dir);

// The shared objects the dynamic loader opened, from its LD_DEBUG=files report.
std::set<std::string> loaded(const std::string& report);

// Runs the bootshow program; its exit status, with what it wrote to stderr.
int runprogram(const std::string& args, std::string* err = nullptr);
