/*
 * Keeps the state behind the on-screen messages and works out from it which one is due. The note
 * functions only record events and deadlines in the caller's Messages; currentmessage and
 * nextmessagechange read that record against a time the caller passes in, so no timer runs here.
 * Separately, keywaits and promptedwait tell from a count of queue flushes whether a wait is one
 * to prompt for.
 */
#include "common/messages.h"

namespace common {

const char kPausedText[] = "Paused";
const char kSavedPrefix[] = "Saved ";
const char kPressAKeyText[] = "Press a key";
const char kFullScreenText[] = "Full screen: Alt+Enter or F11 to leave";
const char kPageFullScreenText[] = "Full screen: Alt+Enter or Esc to leave";

void snapshotname(char* name, uint16_t n) {
    const char prefix[] = "bootshow-", suffix[] = ".png";
    uint32_t at = 0;
    for (const char* p = prefix; *p; p++) name[at++] = *p;
    // Writes four digits, leading zeros included: 42 gives 0, 0, 4, 2. With prefix, suffix and the
    // final 0 that fills exactly 18 bytes.
    for (uint16_t unit = 1000; unit > 0; unit = uint16_t(unit / 10)) name[at++] = char('0' + n / unit % 10);
    for (const char* p = suffix; *p; p++) name[at++] = *p;
    name[at] = 0;
}

void notepaused(Messages& m, bool paused) { m.paused = paused; }

// "Saved " and the name, cut to the buffer with "..." at its end.
void notesaved(Messages& m, uint64_t now, const char* name) {
    uint32_t n = 0;
    for (const char* p = kSavedPrefix; *p; p++) m.saved[n++] = *p;
    for (const char* p = name; *p; p++) {
        // Reached only with another character to store and just the terminator's place left: bytes
        // 60 to 62 become dots and byte 63 the 0. A 57-character name still fits whole.
        if (n == kSavedTextSize - 1) {
            for (uint32_t i = n - 3; i < n; i++) m.saved[i] = '.';
            break;
        }
        m.saved[n++] = *p;
    }
    m.saved[n] = 0;
    m.notice = Message::saved;
    m.noticeuntil = now + kSavedShows;
}

void notefullscreen(Messages& m, uint64_t now, bool full) {
    if (full) {
        m.notice = Message::fullscreen;
        m.noticeuntil = now + kFullScreenShows;
    } else if (m.notice == Message::fullscreen) {
        m.notice = Message::none;
    }
}

void notekeywait(Messages& m, uint64_t now, bool waiting) {
    // Only the change to waiting sets the start, so repeated notes do not postpone the prompt.
    if (waiting && !m.waiting) m.waitingsince = now;
    m.waiting = waiting;
}

Message currentmessage(const Messages& m, uint64_t now) {
    if (m.quiet) return Message::none;
    if (m.notice != Message::none && now < m.noticeuntil) return m.notice;
    if (m.paused) return Message::paused;
    if (m.waiting && now - m.waitingsince >= kPressAKeyAfter) return Message::pressakey;
    return Message::none;
}

const char* messagetext(const Messages& m, Message which) {
    switch (which) {
        case Message::paused: return kPausedText;
        case Message::saved: return m.saved;
        case Message::pressakey: return kPressAKeyText;
        case Message::fullscreen: return kFullScreenText;
        case Message::none: break;
    }
    return "";
}

uint64_t nextmessagechange(const Messages& m, uint64_t now) {
    if (m.quiet) return UINT64_MAX;
    uint64_t next = UINT64_MAX;
    if (m.notice != Message::none && now < m.noticeuntil) next = m.noticeuntil;
    uint64_t due = m.waitingsince + kPressAKeyAfter;
    // A pause hides the prompt, so its due time is then no change. With a notice until 5 s and a
    // wait since 1 s this gives 4 s, though the notice still covers the prompt; the next call
    // gives 5 s.
    if (m.waiting && !m.paused && now < due && due < next) next = due;
    return next;
}

// With a start screen its wait is flush 1 and the final key's flush 2; without one the final key's
// is 1. Zero marks a wait that does not occur.
KeyWaits keywaits(int16_t start, int16_t leave) {
    KeyWaits w;
    w.startscreen = start ? 1 : 0;
    w.finalkey = leave ? 0 : start ? 2 : 1;
    return w;
}

bool promptedwait(const KeyWaits& w, uint32_t flushes) {
    // The test for 0 keeps a count of no flushes from matching an absent wait.
    return flushes != 0 && (flushes == w.startscreen || flushes == w.finalkey);
}

}  // namespace common
