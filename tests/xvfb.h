// An X server of a test's or benchmark's own: Xvfb on a free display, so that
// a real window can be opened, looked at and typed into without a desktop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Starts Xvfb and returns its pid (-1 when it cannot be started). The server
// picks a free display and names it through -displayfd: display becomes ":N"
// once it has, and stays empty when it has not within 20 seconds.
inline pid_t startxvfb(std::string& display) {
    display.clear();
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1), dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char buf[32] = {};
    if (poll(&p, 1, 20000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0) display.append(":").append(std::to_string(std::atoi(buf)));
    close(fds[0]);
    return pid;
}

inline void stopxvfb(pid_t pid) {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
}
