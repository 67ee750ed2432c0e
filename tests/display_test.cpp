// The display services on the virtual PC: mode set-up and its refusals, the
// bank-switched window, the pages, the palette and the retrace.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "display/display.h"
#include "host/output.h"
#include "pc/virt/vpc.h"
#include "raster/raster.h"
#include "tests/harness.h"

using namespace bootshow;
using vpc::machine;

namespace {

class Vesa : public Bench {};

struct Refusal {
    const char* name;
    vpc::Profile profile;
    const char* message;
};

// The run sequence ends with status 1 on a refusal (RunSequence).
TEST_F(Vesa, RefusalsPrintTheirLineAndComeBackFalseBeforeTheModeSet) {
    // Each profile breaks one field and keeps the defaults elsewhere, so each message below can be
    // traced to a single check in vesainit.
    vpc::Profile novbe, nomode, win32, gran0, gran3;
    novbe.vbe = false;
    nomode.mode101 = false;
    win32.winsize = 32;
    gran0.granularity = 0;
    gran3.granularity = 3;
    const Refusal cases[] = {
        {"no VBE", novbe, "VESA BIOS - Not found.\n"},
        {"no mode 0x101", nomode, "VESA Mode [0101] - Not available.\n"},
        {"32 KB window", win32, "VESA Winsize [32 Kb] - .\n"},
        {"granularity 0", gran0, "VESA Granularity [0 Kb] - .\n"},
        {"granularity 3", gran3, "VESA Granularity [3 Kb] - .\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.profile);
        // The capture starts after boot and surrounds vesainit alone, so the comparison covers
        // just what the refusal prints, to the last character.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vesainit(kVesaMode));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        // The counter shows that no mode set was even tried. A flag alone would also read false
        // after a set that was made and then undone.
        EXPECT_EQ(machine.stats.vesamodesets, 0u);
        EXPECT_FALSE(machine.vesamode);
    }
}

TEST_F(Vesa, BankStepFollowsTheGranularity) {
    const uint16_t gran[] = {64, 32, 16, 4, 1};
    // The step is the number of granularity units in one 64 KB bank, 64 / granularity: at 16 KB a
    // bank is 4 units, at 1 KB it is 64. vesainit has to work it out, since the BIOS takes window
    // positions in those units.
    const uint16_t step[] = {1, 2, 4, 16, 64};
    for (int i = 0; i < 5; i++) {
        vpc::Profile p;
        p.granularity = gran[i];
        boot(p);
        vesa();
        EXPECT_EQ(video.bankstep, step[i]) << "granularity " << gran[i];
        EXPECT_EQ(video.pitch, 640);
        EXPECT_TRUE(machine.vesamode);
    }
}

// The virtual BIOS's two records as VBE lays them out, read byte by byte at
// their offsets: every byte of the 256 written, those not named zero.
TEST_F(Vesa, TheVirtualBiosFillsBothRecordsByteForByte) {
    // Both settings come back in the records: the granularity as byte 4 of the mode record, the
    // memory as byte 18 of the first record, in 64 KB blocks (2048 / 64 = 32).
    vpc::Profile p;
    p.granularity = 16;
    p.vramkb = 2048;
    boot(p);
    uint8_t block[256];
    auto call = [&](uint16_t ax, uint16_t cx) {
        // The pattern is laid down afresh for each call, so a byte that the BIOS leaves unwritten
        // reads A5h, and nothing of the first record can pass for part of the second.
        std::memset(block, 0xA5, sizeof block);
        Regs r{};
        r.ax = ax, r.cx = cx;
        FarPtr at = farptr(block);
        r.es = fpseg(at), r.di = fpoff(at);
        intr(0x10, r);
        return r.ax;
    };
    auto expect = [&](std::vector<std::pair<int, uint8_t>> named) {
        // The wanted record starts as all zeros, so a byte missing from the list must have been
        // written as zero; the A5h fill fails there.
        uint8_t want[256] = {};
        for (auto [at, v] : named) want[at] = v;
        for (int i = 0; i < 256; i++) EXPECT_EQ(block[i], want[i]) << "byte " << i;
    };
    // An assertion, since the block holds no record worth comparing unless the call answers 004Fh,
    // VBE's code for a supported function that succeeded.
    ASSERT_EQ(call(0x4F00, 0), 0x004F);
    const uint16_t oem = 0x0400, list = 0x0440;  // where the virtual ROM keeps the OEM string and the mode list
    expect({{0, 'V'}, {1, 'E'}, {2, 'S'}, {3, 'A'}, {4, 0x00}, {5, 0x02},
            {6, uint8_t(oem)}, {7, uint8_t(oem >> 8)}, {8, 0x00}, {9, 0xC0},
            {14, uint8_t(list)}, {15, uint8_t(list >> 8)}, {16, 0x00}, {17, 0xC0}, {18, 32}});
    ASSERT_EQ(call(0x4F01, 0x0101), 0x004F);
    // Words lie low byte first: bytes 16 and 17 give 0280h = 640 bytes a row, bytes 20 and 21 give
    // 01E0h = 480 rows. Byte 29 counts the pages beyond the first: 2048 KB holds six whole pages
    // of 307200 bytes, hence 5.
    expect({{0, 0x1B}, {2, 0x07}, {4, 16}, {6, 64}, {9, 0xA0},
            {12, uint8_t(vpc::kWinFuncOff)}, {13, uint8_t(vpc::kWinFuncOff >> 8)}, {14, 0x00}, {15, 0xC0},
            {16, 0x80}, {17, 0x02}, {18, 0x80}, {19, 0x02}, {20, 0xE0}, {21, 0x01},
            {22, 8}, {23, 16}, {24, 1}, {25, 8}, {26, 1}, {27, 4}, {29, 5}, {30, 1}});
    // AL = 4Fh says that the function exists, AH = 01h that this call failed.
    EXPECT_EQ(call(0x4F01, 0x0103), 0x014F) << "no other mode";
}

TEST_F(Vesa, SavedModeIsRestoredWithoutBitSeven) {
    EXPECT_EQ(getvmode(), 3);
    vesa();
    EXPECT_EQ(setvmode(3), 0);  // the virtual BIOS leaves AX = 0
    EXPECT_EQ(getvmode(), 3);
    EXPECT_FALSE(machine.vesamode);
    // Reading back 3 shows that a mode number saved with bit 7 set (83h = 80h + 3) leads to the
    // same mode as the plain number.
    setvmode(int16_t(0x83));
    EXPECT_EQ(getvmode(), 3);
}

class Window : public Bench {
protected:
    // The mode is set after the base set-up has provided the machine. A test here that boots
    // another profile has to call vesa() again before it uses the window.
    void SetUp() override {
        Bench::SetUp();
        vesa();
    }
};

TEST_F(Window, BankBoundaryFallsInsideRow102) {
    // A row is 640 bytes, so this pixel lies at 102 * 640 + 255 = 65535, the last byte of bank 0;
    // its right neighbour is byte 0 of bank 1. A pointer from pixaddr therefore can't be run along
    // a whole row without regard to the bank.
    FarPtr a = pixaddr(255, 102);
    EXPECT_EQ(video.curbank, 0);
    EXPECT_EQ(a, farp(0xA000, 0xFFFF));
    a = pixaddr(256, 102);
    EXPECT_EQ(video.curbank, 1);
    EXPECT_EQ(a, farp(0xA000, 0x0000));
    EXPECT_EQ(machine.winbase, 65536u);
}

TEST_F(Window, PageOneStartsInBankFourAtB000) {
    setdrawpage(1);
    // A page is 640 * 480 = 307200 bytes, which is 4 * 65536 + 45056, and 45056 is B000h: page 1
    // starts inside a bank, not at the head of one.
    EXPECT_EQ(video.drawbase, 307200u);
    EXPECT_EQ(pixaddr(0, 0), farp(0xA000, 0xB000));
    EXPECT_EQ(video.curbank, 4);
}

TEST_F(Window, FirstPixaddrMapsBankZeroAndLaterOnesOnlyOnAChange) {
    // -1 stands for no bank mapped yet. If it started at 0, the first pixaddr would take bank 0 as
    // mapped and skip the call that maps it.
    EXPECT_EQ(video.curbank, -1);
    pixaddr(0, 0);
    EXPECT_EQ(machine.stats.setwindow, 1u);
    EXPECT_EQ(machine.stats.farwindow, 1u);
    pixaddr(100, 50);
    EXPECT_EQ(machine.stats.setwindow, 1u);
    // Switching pages does not forget the mapped bank.
    setdrawpage(1);
    setdrawpage(0);
    // setdrawpage moves only the base that addresses are worked out from; the window stays where
    // it was until pixaddr needs another bank.
    EXPECT_EQ(video.curbank, 0);
    pixaddr(5, 5);
    EXPECT_EQ(machine.stats.setwindow, 1u);
    setdrawpage(1);
    // On page 1 this pixel is byte 307200 + 5 * 640 + 5 = 310405, in bank 4, so the second window
    // call is due here.
    pixaddr(5, 5);
    EXPECT_EQ(machine.stats.setwindow, 2u);
}

TEST_F(Window, GranularityFourPassesBankFourAsPosition64) {
    vpc::Profile p;
    p.granularity = 4;
    boot(p);
    vesa();
    // With 4 KB units the bank step is 16, so bank 4 is passed as position 4 * 16 = 64, and 64 *
    // 4096 is the same byte as 4 * 65536.
    setbank(4);
    EXPECT_EQ(machine.winbase, 64u * 4096);
    Regs r{};
    r.ax = 0x4F05;
    r.bx = 0x0100;  // get the position of window A
    intr(0x10, r);
    EXPECT_EQ(r.dx, 64);
}

TEST_F(Window, WithoutAWindowFunctionTheBankMovesThroughInt10) {
    vpc::Profile p;
    p.winfunc = false;
    boot(p);
    vesa();
    // A null function pointer must send the bank switch through INT 10h, as a far call through it
    // would jump to 0000:0000. The counts below tell the routes apart: setwindow goes up on
    // either, farwindow on the far call alone.
    EXPECT_EQ(video.mode.WinFuncPtr, 0u);
    pixaddr(0, 200);
    EXPECT_EQ(machine.stats.farwindow, 0u);
    EXPECT_EQ(machine.stats.setwindow, 1u);
    EXPECT_EQ(machine.winbase, 65536u);
}

TEST_F(Window, AnyNonZeroPageIsPageOne) {
    // The return value is the argument as given, 7 and not 1, though the page chosen is page 1.
    EXPECT_EQ(setdrawpage(7), 7);
    EXPECT_EQ(video.drawbase, 307200u);
    EXPECT_EQ(setdrawpage(0), 0);
    EXPECT_EQ(video.drawbase, 0u);
    showpage(-3);
    EXPECT_EQ(vpc::shownpage(), 1);
    EXPECT_TRUE(vpc::inretrace(machine.host->now()));  // returns as the retrace begins
    showpage(0);
    EXPECT_EQ(vpc::shownpage(), 0);
}

TEST_F(Window, ShowpageSetsTheStartInTheDisplayPeriodAndReturnsAtTheNextRetrace) {
    uint32_t before = machine.retraces;
    showpage(1);
    EXPECT_EQ(machine.retraces, before + 1);
    EXPECT_EQ(machine.host->now(), vpc::retracestart(before + 1));
    // A second call made during that retrace waits for it to end first.
    showpage(0);
    // Two calls in a row take two retraces: the second can't return on the retrace that the first
    // one ended in.
    EXPECT_EQ(machine.retraces, before + 2);
    EXPECT_EQ(vpc::shownpage(), 0);
}

class Palette : public Bench {
protected:
    void SetUp() override {
        Bench::SetUp();
        vesa();
    }
};

TEST_F(Palette, SwapExchangesRedAndBlue) {
    setpal(2, 60, 15, 15);
    EXPECT_EQ(palette.rgb[2][0], 60);
    EXPECT_EQ(palette.rgb[2][2], 15);
    // setpal reads this global at each call and swaps as it stores, so the same arguments now land
    // the other way round. Equal red and blue, as in entry 4 below, come out alike.
    swaprb = 1;
    setpal(2, 60, 15, 15);
    EXPECT_EQ(palette.rgb[2][0], 15);
    EXPECT_EQ(palette.rgb[2][1], 15);
    EXPECT_EQ(palette.rgb[2][2], 60);
    setpal(4, 48, 48, 48);
    EXPECT_EQ(palette.rgb[4][0], 48);
    EXPECT_EQ(palette.rgb[4][2], 48);
}

TEST_F(Palette, LoadpalWritesNineRegistersInTheDisplayPeriod) {
    uint8_t before[768];
    std::memcpy(before, machine.dac, 768);
    // The three components differ for every entry but 0, so a mixed-up order shows, and the
    // largest, 24, fits the DAC's six bits.
    for (int i = 0; i < 9; i++) setpal(int16_t(i), int16_t(i), int16_t(2 * i), int16_t(3 * i));
    EXPECT_EQ(std::memcmp(before, machine.dac, 768), 0);  // setpal alone reaches no register
    vsync();  // start inside the display period after a retrace
    waitvsync(1);
    showpage(0);  // now at the start of a retrace: loadpal must wait for its end
    loadpal();
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(machine.dac[3 * i], i);
        EXPECT_EQ(machine.dac[3 * i + 1], 2 * i);
        EXPECT_EQ(machine.dac[3 * i + 2], 3 * i);
    }
    // Nine registers of three bytes are 27 bytes; those from there on must be as the mode set left
    // them.
    EXPECT_EQ(std::memcmp(before + 27, machine.dac + 27, 768 - 27), 0);
    EXPECT_EQ(machine.stats.dacblocks, 1u);
    EXPECT_EQ(machine.stats.dacblocksinretrace, 0u);
    // The block is written in the display period, yet loadpal comes back in a retrace: it waits
    // for the next one after writing.
    EXPECT_TRUE(vpc::inretrace(machine.host->now()));
}

TEST_F(Palette, SetdacIgnoresTheSwap) {
    swaprb = 1;
    setdac(1, 63, 20, 10);
    EXPECT_EQ(machine.dac[3], 63);
    EXPECT_EQ(machine.dac[4], 20);
    EXPECT_EQ(machine.dac[5], 10);
    // setdac writes the register and leaves the stored palette alone, so a later loadpal puts the
    // stored colour back into register 1.
    EXPECT_EQ(palette.rgb[1][0], 0);
}

TEST_F(Palette, ModeSetLeavesTheDefaultVgaPalette) {
    // Component c of colour i is at d[3 * i + c], in the order red, green, blue.
    const uint8_t* d = machine.dac;
    EXPECT_EQ(d[3 * 1 + 2], 42);  // blue
    EXPECT_EQ(d[3 * 6 + 1], 21);  // brown
    EXPECT_EQ(d[3 * 15], 63);
    EXPECT_EQ(d[3 * 31], 63);     // the lightest grey
    EXPECT_EQ(d[3 * 32 + 2], 63); // the hue rings start at blue
    EXPECT_EQ(d[3 * 40], 63);     // ... and pass red at their ninth step
    EXPECT_EQ(d[3 * 40 + 1], 0);
    EXPECT_EQ(d[3 * 248], 0);
}

class Timing : public Bench {};

TEST_F(Timing, WaitvsyncOfZeroOrLessReadsNoPort) {
    waitvsync(0);
    waitvsync(-4);
    EXPECT_EQ(machine.stats.portreads, 0u);
    EXPECT_EQ(machine.host->now(), 0u);
}

TEST_F(Timing, TwentyPeriodsAfterAVsyncTakeTwentyWholePeriods) {
    vsync();
    uint64_t start = machine.host->now();
    uint32_t first = machine.retraces;
    // vsync returns as a retrace ends, and so does waitvsync, so the retrace length cancels out of
    // the difference. The starts are subtracted because the period is cut to whole nanoseconds: at
    // 60 Hz, twenty times 16666666 falls at least 13 ns short.
    EXPECT_EQ(start, vpc::retracestart(first) + vpc::retracelength());
    waitvsync(20);
    EXPECT_EQ(machine.retraces, first + 20);
    EXPECT_EQ(machine.host->now() - start, vpc::retracestart(first + 20) - vpc::retracestart(first));
}

TEST_F(Timing, RefreshRateSetsThePeriod) {
    boot({}, "", vpc::hertz(70));
    waitvsync(70);
    EXPECT_EQ(machine.retraces, 70u);
    // The wait ends with the seventieth retrace, not at its start, so the tolerance has to cover
    // the length of a retrace.
    EXPECT_NEAR(double(machine.host->now()), 1e9, 1e5);
}

TEST_F(Timing, InkeyNeverWaits) {
    EXPECT_EQ(inkey(), 0);
    EXPECT_EQ(machine.retraces, 0u);
    vpc::typekeys("a");
    EXPECT_EQ(inkey(), 'a');
    EXPECT_EQ(inkey(), 0);
}

TEST_F(Timing, WaitkeyIgnoresEarlierKeysAndTakesTheFirstLaterOne) {
    // The five letters are there at retrace 0. Had waitkey not flushed them, it would return at
    // once instead of at retrace 10.
    boot({}, "0:early;10:x");
    waitkey();
    EXPECT_EQ(machine.retraces, 10u);
    EXPECT_TRUE(machine.keys.empty());
}

TEST_F(Timing, WaitkeyConsumesBothCodesOfAnExtendedKey) {
    boot({}, "5:{F1}");
    // A second code left behind would be taken by the next inkey as a key of its own.
    waitkey();
    EXPECT_TRUE(machine.keys.empty());
}

TEST_F(Timing, ADoubleByteCharacterLeavesItsTrailByte) {
    boot({}, "5:\\x82\\xA0");
    // Unlike an extended key, a double-byte character gives up only its lead byte, 82h, to the
    // wait; a caller that wants an empty buffer must call kbflush.
    waitkey();
    ASSERT_EQ(machine.keys.size(), 1u);
    EXPECT_EQ(machine.keys.front(), 0xA0);
    kbflush();
    EXPECT_TRUE(machine.keys.empty());
}

}  // namespace

// An unchanged picture is the previous one byte for byte: outputs skip their
// comparisons on it, so a wrong flag would lose a picture.
class Scanout : public Bench {};

struct ChangeWatch : host::Output {
    std::vector<uint8_t> pixels, dac;
    uint32_t unchanged = 0, changed = 0, wrong = 0;
    void picture(uint32_t, const vpc::Picture& pic) override {
        // The very first picture has no predecessor, so it counts as different, and marking it
        // unchanged would be wrong.
        bool same = !pixels.empty() && std::memcmp(pixels.data(), pic.pixels, vpc::kPageBytes) == 0 &&
                    std::memcmp(dac.data(), pic.dac, 768) == 0;
        // Only one direction is an error: a picture marked changed that equals the last one costs
        // an output a comparison but loses nothing.
        if (!pic.changed && !same) wrong++;
        (pic.changed ? changed : unchanged)++;
        pixels.assign(pic.pixels, pic.pixels + vpc::kPageBytes);
        dac.assign(pic.dac, pic.dac + 768);
    }
};

TEST_F(Scanout, APictureMarkedUnchangedIsThePreviousOne) {
    // The space at retrace 40 ends the wait that /w asks for; /k2 then leaves without a final key
    // wait.
    boot({}, "40: ");
    ChangeWatch watch;
    host_->addoutput(&watch);
    EXPECT_EQ(runmain({"/w", "/k2"}), 2);  // the start screen, the emblem, the fade, the banner
    EXPECT_EQ(watch.wrong, 0u);
    EXPECT_GT(watch.changed, 300u);    // 132 emblem frames, 153 fade steps, 84 characters
    EXPECT_GT(watch.unchanged, 100u);  // the pauses and the typing's waits
}

TEST_F(Scanout, WritesToTheWindowTheDacOrTheStartMarkThePictureChanged) {
    vesa();
    ChangeWatch watch;
    host_->addoutput(&watch);
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changed;
    } cases[] = {
        {"nothing", [] {}, false},
        {"a pixel", [] { pset(5, 5, 3); }, true},
        {"a DAC register", [] { setdac(200, 1, 2, 3); }, true},
        {"the other page shown", [] { showpage(1); }, true},
        {"the same page shown again", [] { showpage(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This lets the retrace take up whatever is still pending, the mode set or the previous
        // case, before the count is read.
        vsync();
        uint32_t changed = watch.changed;
        // The cases build on one another: the last one changes nothing only because the case
        // before it has already shown page 1.
        c.act();
        vsync();
        EXPECT_EQ(watch.changed - changed, c.changed ? 1u : 0u);
    }
    EXPECT_EQ(watch.wrong, 0u);
}

// The colours a monitor shows, in the byte order each output wants.
TEST(Colours, DacrgbGivesEachIndexInTheNamedOrder) {
    uint8_t dac[768] = {};
    // The six-bit levels are stretched over the full byte: 63 gives 255 and 32 gives 130, where a
    // plain shift by two would give 252 and 128.
    const uint8_t levels[][3] = {{63, 0, 1}, {21, 42, 32}};  // indices 0 and 255
    std::memcpy(dac, levels[0], 3);
    std::memcpy(dac + 765, levels[1], 3);
    struct Case {
        const char* order;
        std::vector<uint8_t> first, last;
    } cases[] = {
        {"RGB", {255, 0, 4}, {85, 170, 130}},
        {"RGBA", {255, 0, 4, 255}, {85, 170, 130, 255}},
        {"BGR0", {4, 0, 255, 0}, {130, 170, 85, 0}},
        {"BGRA", {4, 0, 255, 255}, {130, 170, 85, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        size_t size = c.first.size();
        // The order string's length is the number of bytes a colour; the one byte more is a guard
        // that must keep its EEh.
        std::vector<uint8_t> out(256 * size + 1, 0xEE);
        vpc::dacrgb(dac, c.order, out.data());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), c.first);
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 1 - size, out.end() - 1), c.last);
        EXPECT_EQ(out.back(), 0xEE) << "nothing written past 256 colours";
    }
}

// What an output compares a picture with: its copy of the latest distinct
// one, the pixels in its own row layout (a PNG's rows carry a filter byte).
TEST(Colours, DifferenceNamesWhatDiffersFromTheCopyKept) {
    std::vector<uint8_t> pixels(vpc::kPageBytes, 7), dac(768, 9);
    std::vector<uint8_t> rows(size_t(vpc::kWidth + 1) * vpc::kHeight, 7);
    auto differs = [&](const vpc::Picture& pic) {
        vpc::Difference plain = vpc::difference(pic, pixels.data(), dac.data());
        // The copy is passed from its first pixel, past the leading byte of row 0, with the row
        // step of kWidth + 1, so the extra bytes take no part in the comparison.
        vpc::Difference laid = vpc::difference(pic, rows.data() + 1, dac.data(), vpc::kWidth + 1);
        EXPECT_EQ(plain.pixels, laid.pixels);
        EXPECT_EQ(plain.dac, laid.dac);
        return std::make_pair(plain.pixels, plain.dac);
    };
    std::vector<uint8_t> now = pixels, nowdac = dac;
    vpc::Picture pic{now.data(), nowdac.data(), true};
    EXPECT_EQ(differs(pic), std::make_pair(false, false));
    // A change in the last byte shows that the comparison reaches the end of the page in both
    // layouts.
    now[vpc::kPageBytes - 1] = 8;  // the last pixel
    EXPECT_EQ(differs(pic), std::make_pair(true, false));
    nowdac[767] = 10;
    EXPECT_EQ(differs(pic), std::make_pair(true, true));
    now = pixels;
    // The pointer is taken again because assigning to a vector may invalidate it.
    pic.pixels = now.data();
    EXPECT_EQ(differs(pic), std::make_pair(false, true));
    EXPECT_TRUE(vpc::difference(pic, pixels.data(), dac.data()).any());
    // The DAC copy still differs here (10 against 9), yet nothing is reported: the flag is
    // believed without a look, so a caller must keep its copy up to date with each distinct
    // picture.
    pic.changed = false;  // the picture of the retrace before, which the copy is: not compared
    EXPECT_EQ(differs(pic), std::make_pair(false, false));
}
