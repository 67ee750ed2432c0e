// The messages a shell shows over the picture on the screen (never in a
// recording, a screenshot or a frame): what they say and when. A shell
// keeps one Messages record, notes what happens (a pause, a saved picture,
// full screen, a wait for a key) with its own clock's readings, and asks
// which message to show now; drawing it is the shell's.
//
// All times are readings of the shell's clock in ns (real time, from any
// origin), never the machine's retraces: a paused show's clock stands, the
// messages' does not.
//
// Which one shows when several are due: the latest of the short notices
// ("Saved ...", full screen) for as long as it lasts, else "Paused", else
// "Press a key". A save replaces the full-screen notice and the other way
// round; leaving full screen takes its notice away at once.
//
// Nothing here needs more than <stdint.h>, so that every shell builds on it.
#pragma once

#include <stdint.h>

namespace common {

enum class Message : uint8_t { none, paused, saved, pressakey, fullscreen };

extern const char kPausedText[];      // "Paused"
extern const char kSavedPrefix[];     // "Saved ", before the name of the file saved
extern const char kPressAKeyText[];   // "Press a key"
extern const char kFullScreenText[];  // "Full screen: Alt+Enter or F11 to leave"
// The page's: a browser leaves full screen with Escape, and F11 is its own.
extern const char kPageFullScreenText[];  // "Full screen: Alt+Enter or Esc to leave"

constexpr uint64_t kSavedShows = 2000000000ull;       // "Saved ..." for 2 s
constexpr uint64_t kPressAKeyAfter = 3000000000ull;   // at a wait for a key, after 3 s
constexpr uint64_t kFullScreenShows = 3000000000ull;  // on entering full screen, 3 s: seven words read with time to spare
constexpr uint32_t kSavedTextSize = 64;               // "Saved NAME" and its 0; a longer name ends in "..."

struct Messages {
    bool quiet = false;                 // --quiet-screen: no message at all
    bool paused = false;
    bool waiting = false;               // at a wait for a key that the user is to end
    uint64_t waitingsince = 0;
    Message notice = Message::none;     // the latest short one: saved or fullscreen
    uint64_t noticeuntil = 0;
    char saved[kSavedTextSize] = {};    // "Saved NAME"
};

// The name of saved picture number n, 1 to kSnapshotNames: "bootshow-0001.png"
// and on, into name (kSnapshotNameSize bytes with its 0).
constexpr uint16_t kSnapshotNames = 9999;
constexpr uint32_t kSnapshotNameSize = 18;
void snapshotname(char* name, uint16_t n);

// The show has paused, or goes on.
void notepaused(Messages& m, bool paused);
// A picture was saved at now as the file name (as the user will look for it).
void notesaved(Messages& m, uint64_t now, const char* name);
// The shell entered full screen at now (full), or left it.
void notefullscreen(Messages& m, uint64_t now, bool full);
// Whether the show waits at now for a key that the user is to end (see
// keywaits below); a shell notes it at every look, and the wait counts from
// the first look that found it.
void notekeywait(Messages& m, uint64_t now, bool waiting);

// The message to show at now, Message::none for none.
Message currentmessage(const Messages& m, uint64_t now);
// Its text ("" for none).
const char* messagetext(const Messages& m, Message which);
// The first reading after now at which currentmessage can change with no
// new note (a notice ends, "Press a key" becomes due); UINT64_MAX: never.
// A shell that sleeps while the show stands still wakes then to redraw.
uint64_t nextmessagechange(const Messages& m, uint64_t now);

// The show's waits for a key that the user is to end, told apart by
// vpc::keyflushes(): every wait for a key begins with a flush of the key
// queue, the start screen's (/W) first, then the final key's (the banner
// complete); the author prompt flushes again, and its wait is not one of
// these. A count of 0 names no such wait.
struct KeyWaits {
    uint32_t startscreen;  // the flushes counted at the start screen's wait
    uint32_t finalkey;     // at the final key's
};
// For the show's options /W (start) and /K1, /K2 (leave: no final key).
KeyWaits keywaits(int16_t start, int16_t leave);
// Whether a show that waits for a key with flushes counted waits at one of them.
bool promptedwait(const KeyWaits& w, uint32_t flushes);

}  // namespace common
