// A whole run of bootshow as the benchmarks measure it: in a process of its
// own, its output thrown away, its wall time and CPU time (user + system,
// the process and all its threads) and its peak memory taken when it ends.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace bench {

struct Measured {
    int status = -1;           // the exit status; -1 when a signal ended it
    double wall = 0, cpu = 0;  // seconds
    double peak = 0;           // the largest resident set, MB
};

// `exec program args` through the shell, in the background, on the X
// display named (none when empty; never Wayland).
inline pid_t spawn(const std::string& program, const std::string& args, const std::string& display = "") {
    pid_t pid = fork();
    if (pid == 0) {
        if (display.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        std::string cmd = "exec " + program + " " + args + " >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

// The same, waited for.
inline Measured run(const std::string& program, const std::string& args, const std::string& display = "") {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = spawn(program, args, display);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Measured m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    m.peak = double(ru.ru_maxrss) / 1024;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

}  // namespace bench
