// The on-screen messages' rules (common/messages.h): which one shows when,
// on the shell's clock, and which of the show's key waits ask for a key.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "common/messages.h"
#include "common/status.h"
#include "host/headless.h"
#include "tests/harness.h"

namespace {

using common::Message;
constexpr uint64_t kSecond = 1000000000ull;
constexpr uint64_t kStart = 5 * kSecond;  // the shell's clock has any origin

// One step of a shell's life: what it notes at a reading of its clock, and
// what is to be shown then.
struct Step {
    double at;  // seconds after kStart
    enum { look, pause, resume, save, enterfull, leavefull, wait, nowait } what;
    Message shown;
};

uint64_t reading(double seconds) { return kStart + uint64_t(seconds * 1e9); }

void play(common::Messages& m, const std::vector<Step>& steps, const char* name) {
    for (const Step& s : steps) {
        uint64_t now = reading(s.at);
        switch (s.what) {
            case Step::look: break;
            case Step::pause: common::notepaused(m, true); break;
            case Step::resume: common::notepaused(m, false); break;
            case Step::save: common::notesaved(m, now, "bootshow-0001.png"); break;
            case Step::enterfull: common::notefullscreen(m, now, true); break;
            case Step::leavefull: common::notefullscreen(m, now, false); break;
            case Step::wait: common::notekeywait(m, now, true); break;
            case Step::nowait: common::notekeywait(m, now, false); break;
        }
        EXPECT_EQ(int(common::currentmessage(m, now)), int(s.shown)) << name << ", at " << s.at << " s";
    }
}

TEST(Messages, EachShowsWhileItIsDueAndTheLatestNoticeWins) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing happens", {{0, Step::look, Message::none}, {100, Step::look, Message::none}}},
        {"Paused while paused",
         {{1, Step::pause, Message::paused}, {60, Step::look, Message::paused}, {61, Step::resume, Message::none}}},
        {"Saved for two seconds",
         {{1, Step::save, Message::saved}, {2.999, Step::look, Message::saved}, {3, Step::look, Message::none}}},
        {"Press a key after three seconds of a wait, until it ends",
         {{0, Step::wait, Message::none},
          {2.99, Step::wait, Message::none},
          {3, Step::wait, Message::pressakey},
          {40, Step::wait, Message::pressakey},
          {40.5, Step::nowait, Message::none},
          {41, Step::wait, Message::none},  // a new wait counts from its own start
          {43.9, Step::wait, Message::none},
          {44, Step::wait, Message::pressakey}}},
        {"full screen for three seconds, and leaving it takes it away",
         {{0, Step::enterfull, Message::fullscreen},
          {2.9, Step::look, Message::fullscreen},
          {3, Step::look, Message::none},
          {10, Step::enterfull, Message::fullscreen},
          {11, Step::leavefull, Message::none}}},
        {"a notice over Paused, then Paused again",
         {{0, Step::pause, Message::paused},
          {1, Step::save, Message::saved},
          {2.5, Step::enterfull, Message::fullscreen},  // the latest notice
          {3.5, Step::save, Message::saved},
          {5.4, Step::look, Message::saved},
          {5.5, Step::look, Message::paused}}},
        {"leaving full screen keeps a later Saved",
         {{0, Step::enterfull, Message::fullscreen}, {1, Step::save, Message::saved}, {1.5, Step::leavefull, Message::saved}}},
        {"Paused over Press a key",
         {{0, Step::wait, Message::none},
          {4, Step::wait, Message::pressakey},
          {5, Step::pause, Message::paused},
          {9, Step::wait, Message::paused},
          {10, Step::resume, Message::pressakey}}},
        {"a notice over Press a key",
         {{0, Step::wait, Message::none},
          {3, Step::wait, Message::pressakey},
          {4, Step::save, Message::saved},
          {6, Step::wait, Message::pressakey}}},
    };
    for (const Case& c : cases) {
        common::Messages m;
        play(m, c.steps, c.name);
    }
}

TEST(Messages, QuietScreenShowsNone) {
    common::Messages m;
    m.quiet = true;
    common::notepaused(m, true);
    common::notekeywait(m, reading(0), true);
    common::notefullscreen(m, reading(9), true);
    common::notesaved(m, reading(10), "bootshow-0001.png");
    for (double at : {0.0, 5.0, 10.0, 10.5, 30.0})
        EXPECT_EQ(int(common::currentmessage(m, reading(at))), int(Message::none)) << at;
    EXPECT_EQ(common::nextmessagechange(m, reading(10)), UINT64_MAX);
}

TEST(Messages, TheTextsAreTheProgramsOwn) {
    common::Messages m;
    common::notesaved(m, 0, "bootshow-0001.png");
    EXPECT_STREQ(common::messagetext(m, Message::saved), "Saved bootshow-0001.png");
    EXPECT_STREQ(common::messagetext(m, Message::paused), "Paused");
    EXPECT_STREQ(common::messagetext(m, Message::pressakey), "Press a key");
    EXPECT_STREQ(common::messagetext(m, Message::fullscreen), "Full screen: Alt+Enter or F11 to leave");
    EXPECT_STREQ(common::messagetext(m, Message::none), "");
    EXPECT_STREQ(common::kPageFullScreenText, "Full screen: Alt+Enter or Esc to leave");
}

TEST(Messages, SavedPicturesAreNamedByTheirNumberInFourDigits) {
    const std::pair<uint16_t, const char*> cases[] = {
        {1, "bootshow-0001.png"}, {42, "bootshow-0042.png"}, {1000, "bootshow-1000.png"}, {9999, "bootshow-9999.png"}};
    for (const auto& [n, want] : cases) {
        char name[common::kSnapshotNameSize];
        common::snapshotname(name, n);
        EXPECT_STREQ(name, want) << n;
        EXPECT_EQ(std::strlen(name) + 1, common::kSnapshotNameSize);
    }
}

TEST(Messages, ANameTooLongForTheLineEndsInDots) {
    common::Messages m;
    std::string name(200, 'n');
    common::notesaved(m, 0, name.c_str());
    std::string text = common::messagetext(m, Message::saved);
    ASSERT_EQ(text.size(), common::kSavedTextSize - 1);
    EXPECT_EQ(text, "Saved " + std::string(common::kSavedTextSize - 1 - 6 - 3, 'n') + "...");
    std::string fits(common::kSavedTextSize - 1 - 6, 'f');  // exactly the room there is: kept whole
    common::notesaved(m, 0, fits.c_str());
    EXPECT_EQ(std::string(common::messagetext(m, Message::saved)), "Saved " + fits);
}

// A shell that sleeps while nothing changes wakes when the message would.
TEST(Messages, TheNextChangeIsWhenANoticeEndsOrPressAKeyIsDue) {
    common::Messages m;
    EXPECT_EQ(common::nextmessagechange(m, reading(0)), UINT64_MAX);
    common::notekeywait(m, reading(1), true);
    EXPECT_EQ(common::nextmessagechange(m, reading(1)), reading(4));
    EXPECT_EQ(common::nextmessagechange(m, reading(4)), UINT64_MAX);  // shown now, until the wait ends
    common::notesaved(m, reading(5), "x.png");
    EXPECT_EQ(common::nextmessagechange(m, reading(5)), reading(7));
    common::notepaused(m, true);
    common::notekeywait(m, reading(8), false);
    common::notekeywait(m, reading(9), true);  // paused: Paused stands, whatever the wait
    EXPECT_EQ(common::nextmessagechange(m, reading(9)), UINT64_MAX);
    common::notepaused(m, false);
    EXPECT_EQ(common::nextmessagechange(m, reading(9)), reading(12));
}

// The key waits that ask for a key, on the show itself: the flushes counted
// at each of its key polls, by the part of the run they came in.
class KeyWaitWatch : public host::HeadlessHost {
public:
    using host::HeadlessHost::HeadlessHost;
    std::map<uint32_t, std::set<uint32_t>> flushesat;  // retrace -> the flush counts of its key polls
    void keypoll(uint64_t next_retrace) override {
        flushesat[vpc::retraces()].insert(vpc::keyflushes());
        host::HeadlessHost::keypoll(next_retrace);
    }
};

class MessagesOnTheShow : public Bench {
protected:
    // Runs the show with a key script until the watchdog ends it.
    void run(const std::string& keys, std::vector<std::string> args) {
        std::vector<common::KeyEvent> events;
        std::string error;
        ASSERT_TRUE(common::parsekeys(keys, events, error)) << error;
        auto watch = std::make_unique<KeyWaitWatch>(events);
        watch_ = watch.get();
        host_ = std::move(watch);
        vpc::reset({}, host_.get(), vpc::hertz(60));
        host_->typeearlykeys();
        EXPECT_EQ(runmain(args), common::kStatusStopped);
    }
    // The flush counts of the key polls in retraces from to to (exclusive).
    std::set<uint32_t> flushesin(uint32_t from, uint32_t to = UINT32_MAX) const {
        std::set<uint32_t> seen;
        for (auto& [n, flushes] : watch_->flushesat)
            if (n >= from && n < to) seen.insert(flushes.begin(), flushes.end());
        return seen;
    }
    KeyWaitWatch* watch_ = nullptr;
};

TEST_F(MessagesOnTheShow, TheStartScreenAndTheFinalKeyAskTheAuthorPromptDoesNot) {
    // /W /P: the start screen until retrace 30, the show, the final key at 800, then the prompt for good.
    run("30: ;800:x", {"/W", "/P"});
    EXPECT_EQ(flushesin(0, 31), std::set<uint32_t>{1});
    EXPECT_EQ(flushesin(31, 801), std::set<uint32_t>{2});  // only at the final wait, after the banner
    EXPECT_EQ(flushesin(801), std::set<uint32_t>{3});
    common::KeyWaits w = common::keywaits(1, 0);
    EXPECT_TRUE(common::promptedwait(w, 1));
    EXPECT_TRUE(common::promptedwait(w, 2));
    EXPECT_FALSE(common::promptedwait(w, 3));
    EXPECT_FALSE(common::promptedwait(w, 0));
}

TEST_F(MessagesOnTheShow, WithoutTheStartScreenTheFinalKeyIsTheFirstFlush) {
    run("", {});
    EXPECT_EQ(flushesin(0), std::set<uint32_t>{1});
    common::KeyWaits w = common::keywaits(0, 0);
    EXPECT_TRUE(common::promptedwait(w, 1));
    EXPECT_FALSE(common::promptedwait(w, 0));
    EXPECT_FALSE(common::promptedwait(w, 2));
    // /K1 and /K2 have no final key: only /W's start screen is left.
    for (int16_t leave : {1, 2}) {
        EXPECT_FALSE(common::promptedwait(common::keywaits(0, leave), 1)) << leave;
        EXPECT_TRUE(common::promptedwait(common::keywaits(1, leave), 1)) << leave;
        EXPECT_FALSE(common::promptedwait(common::keywaits(1, leave), 2)) << leave;
    }
}

}  // namespace
