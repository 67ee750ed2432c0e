// printf-style formatting without a C library, for the runtimes that have
// none (the DOS build, the UEFI application): freestanding, no allocation.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace rt {

// Formats into buf (%d %u %x %X %s %c, flags 0 and -, a width, l ignored);
// the text is cut to size - 1 bytes and always ends in a zero. The length written.
size_t vformat(char* buf, size_t size, const char* fmt, va_list args);
size_t format(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace rt
