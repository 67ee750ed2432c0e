// An X server of a test's or benchmark's own: Xvfb on a free display, so that
// a real window can be opened, looked at and typed into without a desktop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The X server of display number n accepts a client: on its local socket,
// it answers the X protocol's connection setup (no authorisation) with success.
inline bool xserveraccepts(int n) {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    for (bool abstract : {true, false}) {  // as Xlib tries them
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
        socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        // 'l' (little-endian), protocol 11.0, no authorisation.
        const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        unsigned char answer = 0;
        pollfd p{fd, POLLIN, 0};
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && write(fd, setup, sizeof setup) == 12 &&
                  poll(&p, 1, 2000) == 1 && read(fd, &answer, 1) == 1 && answer == 1;
        close(fd);
        if (ok) return true;
    }
    return false;
}

inline void stopxvfb(pid_t pid);

// Starts Xvfb and returns its pid (-1 when it cannot be started). The server
// picks a free display and names it through -displayfd: display becomes ":N"
// once it has and accepts a client, and stays empty when none has within
// 20 seconds. -noreset: a server that resets whenever its last client leaves
// turns away the clients that come meanwhile (on a loaded machine with many
// servers, one in ten); a server that names a display it does not serve is
// stopped, and another started. niceness slows the server where the
// machine is busy, for a test of what a server behind its clients does.
inline pid_t startxvfb(std::string& display, const char* screen = "1600x1200x24", int niceness = 0) {
    display.clear();
    for (int attempt = 0; attempt < 5; attempt++) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes or times out leaves no server behind
            if (niceness && nice(niceness) == -1) _exit(127);
            dup2(fds[1], 3);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1), dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr);
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char buf[32] = {};
        bool named = poll(&p, 1, 20000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0;
        close(fds[0]);
        if (!named) return pid;
        int n = std::atoi(buf);
        for (int i = 0; i < 40; i++) {
            if (xserveraccepts(n)) {
                char name[16];  // not ":" + std::to_string(n), of which GCC 12 warns falsely (-Wrestrict)
                std::snprintf(name, sizeof name, ":%d", n);
                display = name;
                return pid;
            }
            usleep(50000);
        }
        stopxvfb(pid);
    }
    return -1;
}

inline void stopxvfb(pid_t pid) {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
}
