// What the application's runtime gives the rest of it.
#pragma once

namespace uefi {

// Runs the global constructors; first thing at the entry.
void construct();
// Text on the firmware's console ("\n" as a new line).
void print(const char* text);
// A fault the application cannot go on from: its message on the console,
// then the application ends as every run does (a key, then back to the firmware).
[[noreturn]] void fatal(const char* message);

}  // namespace uefi
