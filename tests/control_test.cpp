// The option scan and the run sequence's frame.
#include <gtest/gtest.h>

#include "common/status.h"
#include "control/main.h"
#include "display/display.h"
#include "pc/virt/vpc.h"
#include "tests/harness.h"

using namespace bootshow;

namespace {

struct Scan {
    std::vector<std::string> args;
    int16_t swap, leave, author, start;
};

class OptionScan : public Bench {};

TEST_F(OptionScan, EachArgumentCarriesOneOptionInItsSecondCharacter) {
    const Scan cases[] = {
        {{}, 0, 0, 0, 0},
        {{"/BW"}, 1, 0, 0, 0},         // B alone: the rest of the argument is ignored
        {{"xb"}, 1, 0, 0, 0},          // any first character, either case
        {{"B"}, 0, 0, 0, 0},           // one character carries no option
        {{"/K"}, 0, 0, 0, 0},
        {{"/K3"}, 0, 0, 0, 0},
        {{"/K1", "/K3"}, 0, 1, 0, 0},  // a K without a valid digit changes nothing
        {{"/K2", "/K1"}, 0, 1, 0, 0},  // the last valid K decides
        {{"-k2"}, 0, 2, 0, 0},
        {{"/p", "/w", "/p"}, 0, 0, 1, 1},
        {{"/x", "", "/"}, 0, 0, 0, 0},
        {{"/W", "/B", "/K2", "/P"}, 1, 2, 1, 1},
    };
    for (const Scan& c : cases) {
        bootshow::resetsystem();
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "bootshow");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        Options o = scanoptions(int(args.size()), argv.data());
        std::string label;
        for (const std::string& a : c.args) label += "'" + a + "' ";
        SCOPED_TRACE(label);
        EXPECT_EQ(o.swaprb, c.swap);
        EXPECT_EQ(o.leave, c.leave);
        EXPECT_EQ(o.author, c.author);
        EXPECT_EQ(o.start, c.start);
    }
}

class RunSequence : public Bench {};

TEST_F(RunSequence, ARefusedAdapterEndsWithStatusOneAndTheModeUntouched) {
    vpc::Profile p;
    p.mode101 = false;
    boot(p);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runmain({}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VESA Mode [0101] - Not available.\n");
    EXPECT_EQ(vpc::machine.stats.biosmodesets, 0u);
    EXPECT_EQ(vpc::machine.stats.vesamodesets, 0u);
}

TEST_F(RunSequence, LeaveModeTwoEndsWithStatusTwoInTheVesaMode) {
    EXPECT_EQ(runmain({"/k2"}), 2);
    EXPECT_TRUE(vpc::machine.vesamode);
    EXPECT_EQ(vpc::machine.stats.biosmodesets, 0u);
}

TEST_F(RunSequence, LeaveModeOneRestoresTheSavedModeWithoutAKey) {
    EXPECT_EQ(runmain({"/k1"}), 0);
    EXPECT_FALSE(vpc::machine.vesamode);
    EXPECT_EQ(vpc::machine.mem[0x449], 3);
    EXPECT_EQ(vpc::machine.stats.keypolls, 0u);
}

TEST_F(RunSequence, AnOrdinaryRunWaitsForAKeyTypedAfterTheShow) {
    boot({}, "1:early");  // typed during the show: flushed by the final wait
    EXPECT_EQ(runmain({}), common::kStatusStopped);
    EXPECT_TRUE(vpc::machine.vesamode);
    uint32_t waited = vpc::machine.retraces;
    boot({}, "1:early;" + std::to_string(waited + 5) + ":x");
    EXPECT_EQ(runmain({}), 0);
    EXPECT_EQ(vpc::machine.retraces, waited + 5);
    EXPECT_EQ(vpc::machine.mem[0x449], 3);
}

TEST_F(RunSequence, TheSavedModeIsTheOneFoundAtStart) {
    vpc::machine.mem[0x449] = 0x83;  // a mode number with bit 7 set: restored without it
    EXPECT_EQ(runmain({"/k1"}), 0);
    EXPECT_EQ(vpc::machine.mem[0x449], 3);
}

}  // namespace
