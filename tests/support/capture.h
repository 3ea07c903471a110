// Runs a piece of code in a child process with standard error on a pseudo-terminal and standard
// output on a pipe, and hands back what it wrote and how it ended. Output that the system
// writes only to a terminal, and reports that end the process, can be checked this way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace ovtest {

struct Captured {
    std::string out; // standard output
    std::string err; // standard error (a terminal)
    int status = 0;  // as from waitpid
    bool exited_ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool aborted() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }
};

inline void drain(int fd, std::string &into) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, (size_t)n);
}

// With err_terminal false standard error is a pipe as well, as under a service manager.
inline Captured run_captured(const std::function<void()> &body, bool err_terminal = true) {
    Captured result;
    int term_master, term_slave, out_pipe[2];
    struct termios raw;
    cfmakeraw(&raw); // no "\n" to "\r\n" translation: the bytes arrive as written
    int err_pipe[2];
    bool opened = err_terminal ? openpty(&term_master, &term_slave, nullptr, &raw, nullptr) == 0
                               : pipe(err_pipe) == 0;
    if (!opened || pipe(out_pipe) != 0) {
        result.status = -1;
        return result;
    }
    if (!err_terminal) {
        term_master = err_pipe[0];
        term_slave = err_pipe[1];
    }
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        close(term_master);
        close(out_pipe[0]);
        dup2(term_slave, STDERR_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        body();
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
    close(term_slave);
    close(out_pipe[1]);
    // Read both until the child has closed them; a pty master reports EIO once the slave is gone.
    struct pollfd fds[2] = {{term_master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0 && poll(fds, 2, 10000) > 0) {
        for (auto &fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n > 0) {
                (fd.fd == term_master ? result.err : result.out).append(buffer, (size_t)n);
            } else {
                close(fd.fd);
                fd.fd = -1;
                open_count--;
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    waitpid(child, &result.status, 0);
    return result;
}

} // namespace ovtest
