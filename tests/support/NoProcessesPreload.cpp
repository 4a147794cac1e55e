// SPDX-License-Identifier: BSD-2-Clause
// Loaded into a test program (LD_PRELOAD) to stand for a system that starts
// no process: fork and forkpty fail as they do when the process table is
// full. With no child there is no process the test may signal, so every
// kill is reported on standard error instead of being sent; -1, the pid a
// failed fork gives, would otherwise reach every process the user may signal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pty.h>
#include <unistd.h>

extern "C" {

pid_t fork() noexcept
{
    errno = EAGAIN;
    return -1;
}

pid_t forkpty(int*, char*, const termios*, const winsize*) noexcept
{
    errno = EAGAIN;
    return -1;
}

int kill(pid_t pid, int signal) noexcept
{
    std::fprintf(stderr, "signal %d to pid %d, with no child started\n", signal, static_cast<int>(pid));
    errno = EPERM;
    return -1;
}

} // extern "C"
