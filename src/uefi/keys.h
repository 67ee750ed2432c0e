// The keyboard through the firmware's Simple Text Input Ex protocol (or the
// plain one where there is none), as the DOS console hands keys out.
#pragma once

#include <string>

#include "uefi/efi.h"

namespace uefi {

// Opens the console's keyboard; first thing after the entry.
void openkeys();
// The event that the firmware signals while a key waits.
efi::Event keyevent();
// The bytes of every key typed since the last call, in DOS's terms.
std::string takekeys();
// Waits, in WaitForEvent, until a key is typed (takekeys then has it).
void waitforkeys();

// One key as DOS bytes: text as its bytes (Shift-JIS beyond ASCII), Enter
// 13, Backspace 8, Escape 27, Tab 9, Ctrl with a letter 1 to 26, function
// and cursor keys 0 and their scan code; nothing for a key DOS has no code for.
std::string dosbytes(const efi::KeyData& key);

}  // namespace uefi
