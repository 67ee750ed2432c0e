// The test bench: a fresh virtual PC in virtual time, the system's globals
// at their start values, and a run's end turned into an exception.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keys.h"
#include "host/headless.h"
#include "pc/virt/vpc.h"

// Thrown where the program would end (quit, a hold that ran out).
struct RunEnded {
    int status;
};

// Every global of the system back to its start value.
void resetsystem();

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

// Runs the bootshow program; its exit status, with what it wrote to stderr.
int runprogram(const std::string& args, std::string* err = nullptr);
