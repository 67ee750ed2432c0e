// Parts of the program that live in shared objects of their own, loaded only
// by the runs that need them, so that no other run loads their libraries.
// The window (SDL2) is one: bootshow-window.so.
//
// A module NAME is the file bootshow-NAME.so, looked for beside the program
// (the build folder) and then in the install's library folder (lib/bootshow
// beside the install's bin). It exports one C function,
//     extern "C" const void* bootshow_module(uint32_t version);
// which returns its interface when it was built for that version of it, and
// null when not.
//
// A second module plugs in as the window does:
//   - a header in src/host declares its interface, a record of functions or
//     an abstract class that the module implements, and the interface's
//     version (host/window.h: WindowModule, kWindowModuleVersion); the
//     version goes up with every change of the interface;
//   - its sources sit in a folder of their own, src/host/NAME/, where
//     module.cpp defines bootshow_module; cmake/modules.cmake builds them
//     with bootshow_module(NAME SOURCES ... COMMON ... LIBRARIES ...)
//     (cmake/host.cmake does it for the window), which links those
//     libraries to the module alone, never to the program, and the rest
//     into bootshow_NAME_code for the tests;
//   - the program calls loadmodule where a run first needs the module, and
//     casts what it returns to the interface.
// A module calls nothing of the program: what it needs of it comes through
// its interface, and what it needs of src/common it links itself.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The interface of module name, built for version; loaded once, kept until
// the process ends. Null, with a one-line error, when the module is missing,
// its libraries are, or it was built for another version of the interface.
const void* loadmodule(const std::string& name, uint32_t version, std::string& error);

}  // namespace host
