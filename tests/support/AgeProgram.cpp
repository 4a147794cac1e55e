// SPDX-License-Identifier: BSD-2-Clause
#include "AgeProgram.h"

#include "HighWaterMark.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child that becomes age on its own terminal, then alternates between sampling its memory
// and reading its output until the terminal closes, a write falls short or two minutes pass; the
// child is reaped before returning.
TAgeRun RunAgeProgram(const std::vector<std::string>& arguments, const std::string& password)
{
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        return { -1, "forkpty failed", 0 };
    if (child == 0) {
        // These pointers borrow the strings in arguments, and execvp needs the null entry to find
        // the end of the list.
        std::vector<const char*> argv { "age" };
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        ::execvp("age", const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    // Types the password after each prompt ("Enter passphrase...: ",
    // "Confirm passphrase: "), until the program closes the terminal.
    std::string shown;
    std::size_t answered = 0;
    long peak = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        peak = std::max(peak, HighWaterKiB(child));
        pollfd ready { terminal, POLLIN, 0 };
        // The 100 ms limit keeps the deadline and the memory sample going while age is silent.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the program has ended
        shown.append(buffer, static_cast<std::size_t>(got));
        // Tests all the text so far, since a prompt may arrive split, say "Enter passphrase:" and
        // then " ".
        if (shown.ends_with(": ") && shown.size() > answered) {
            const std::string keys = password + "\n";
            if (::write(terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
                break;
            answered = shown.size();
        }
    }
    ::close(terminal);
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // A failed exec gives 127; death by SIGKILL, signal 9, gives 137.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), shown, peak };
}
