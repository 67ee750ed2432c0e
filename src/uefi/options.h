// The show's options: the words of the image's load options (the UEFI
// shell's "BOOTX64.EFI /W /B"), or else the one line of
// \EFI\BOOT\BOOTSHOW.CFG on the image's volume, which takes what the
// floppy's command tail takes: at most 125 characters from 0x20 to 0x7E.
#pragma once

#include <string>
#include <vector>

namespace uefi {

// The words after the program's name; false with a one-line message when
// the settings file breaks its rule or cannot be read.
bool readoptions(std::vector<std::string>& words, std::string& error);

// The words of a line, split at spaces and tabs.
std::vector<std::string> splitwords(const std::string& line);

}  // namespace uefi
