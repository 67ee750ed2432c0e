// How long a loaded machine kept a process from running: the run-queue wait
// of its threads (each one's schedstat), summed. A real-time test excuses a
// program's lateness by as much, never its coming early.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Nanoseconds that the threads of process pid have waited for a CPU while
// they could run, over their lives so far; 0 for a process that is gone.
inline uint64_t cpuwaited(pid_t pid) {
    uint64_t sum = 0;
    std::error_code e;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream in(t.path() / "schedstat");
        unsigned long long ran = 0, waited = 0;
        if (in >> ran >> waited) sum += waited;
    }
    return sum;
}
