// The exit statuses of every host: the program's own (control/main.h), then
// those that the shells add around it. They are the command line's statuses
// (--help lists them) and the page's (page.js takes them from web_statuses).
#pragma once

#include "control/main.h"

namespace common {

constexpr int kStatusDone = 0;                            // the show ended and the text mode was restored
constexpr int kStatusRefused = bootshow::kStatusRefused;  // the display adapter was refused (its message says why)
constexpr int kStatusBanner = bootshow::kStatusBanner;    // /K2: the banner was left on the screen

// Virtual time: the key script ran dry and the program waited for a key, or
// held its screen, for one second (the watchdog ended the run).
constexpr int kStatusStopped = 3;

// The window.
constexpr int kStatusClosed = 4;    // the window was closed
constexpr int kStatusNoWindow = 5;  // the window could not be opened
constexpr int kStatusLost = 6;      // the connection to the display was lost

// The command line's faults, as sysexits.h numbers them.
constexpr int kStatusUsage = 64;       // a bad option or value
constexpr int kStatusCantCreate = 73;  // an output file cannot be created
constexpr int kStatusIoError = 74;     // an output could not be written whole

// A run ended by a signal, as a shell reports it: 128 + the signal's number.
constexpr int kStatusSignal = 128;
constexpr int kStatusHangUp = kStatusSignal + 1;        // SIGHUP
constexpr int kStatusInterrupted = kStatusSignal + 2;   // SIGINT
constexpr int kStatusAborted = kStatusSignal + 6;       // SIGABRT: the page's virtual PC stopped
constexpr int kStatusBrokenPipe = kStatusSignal + 13;   // SIGPIPE
constexpr int kStatusTerminated = kStatusSignal + 15;   // SIGTERM

}  // namespace common
