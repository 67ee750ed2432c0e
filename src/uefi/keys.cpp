/*
 * Turns firmware keystrokes into the bytes a DOS program reads. openkeys tries for the extended
 * input protocol, and its result in inputex decides which protocol both the reading and the wait
 * event use. waitforkeys only blocks; takekeys then drains the queue, translating key by key
 * through dosbytes.
 */
#include "uefi/keys.h"

#include "common/keys.h"
#include "common/sjis.h"

namespace uefi {

static efi::SimpleTextInputEx* inputex;

void openkeys() {
    void* p = nullptr;
    if (efi::bs->handleprotocol(efi::st->consoleinhandle, &efi::kSimpleTextInputExGuid, &p) == efi::kSuccess)
        inputex = static_cast<efi::SimpleTextInputEx*>(p);
}

efi::Event keyevent() { return inputex ? inputex->waitforkeyex : efi::st->conin->waitforkey; }

static bool readkey(efi::KeyData& key) {
    // The plain protocol fills only key.key, so the cleared shift state reads as not valid and
    // dosbytes sees no Ctrl.
    key = efi::KeyData{};
    if (inputex) return inputex->readkeystrokeex(inputex, &key) == efi::kSuccess;
    return efi::st->conin->readkeystroke(efi::st->conin, &key.key) == efi::kSuccess;
}

// The firmware's scan codes of the keys that have no character, by the names of the key script.
static const char* const kScanNames[] = {
    nullptr, "Up", "Down", "Right", "Left", "Home", "End", "Ins", "Del", "PgUp", "PgDn",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
constexpr uint16_t kScanEscape = 0x17;

std::string dosbytes(const efi::KeyData& key) {
    char16_t c = key.key.unicodechar;
    if (c == 0) {
        uint16_t scan = key.key.scancode;
        if (scan == kScanEscape) return std::string(1, '\x1b');
        if (scan < sizeof kScanNames / sizeof kScanNames[0] && kScanNames[scan])
            return common::extendedkey(kScanNames[scan]);
        return {};
    }
    uint32_t shift = key.state.shiftstate;
    // Shift bits count only with the valid flag set. Ctrl with c or C then gives 3, as 0x63 and
    // 0x43 both keep 3 in their low five bits.
    bool control = (shift & efi::kShiftStateValid) && (shift & (efi::kLeftControl | efi::kRightControl));
    if (control && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::string(1, char((c & 0x1F)));
    return common::sjisbytes(c);  // Enter (13), Backspace (8) and Tab (9) come as those characters
}

std::string takekeys() {
    std::string bytes;
    efi::KeyData key;
    while (readkey(key)) bytes += dosbytes(key);
    return bytes;
}

void waitforkeys() {
    efi::Event e = keyevent();
    uint64_t index;
    efi::bs->waitforevent(1, &e, &index);
}

}  // namespace uefi
