// SPDX-License-Identifier: BSD-2-Clause
#include "TerminalPrompt.h"

#include "CliErrors.h"
#include "FileDescriptor.h"
#include "MLCwipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Signals that end the program while the prompt has echo off. SIGQUIT is among
// them for the same reason as the interrupt key.
constexpr int EndingSignals[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP };
constexpr std::size_t EndingSignalCount = std::size(EndingSignals);

// The one thing a signal handler can reach: which ending signal arrived.
volatile std::sig_atomic_t CaughtSignal = 0;

extern "C" void NoteSignal(int signal)
{
    CaughtSignal = signal;
}

// While it lives the ending signals are blocked except inside WaitForInput,
// where they only note themselves; the first one is raised again, with the
// action it had before, once the terminal is back (RaiseCaught). Stopping
// (the suspend key) is ignored: a stopped program would leave the shell
// without echo. The terminal itself discards the line typed so far on any of
// these keys.
class TPromptSignals {
public:
    TPromptSignals()
    {
        sigemptyset(&FEnding);
        for (const int signal : EndingSignals)
            sigaddset(&FEnding, signal);
        ::sigprocmask(SIG_BLOCK, &FEnding, &FOldMask);
        FWaitMask = FOldMask;
        for (const int signal : EndingSignals)
            sigdelset(&FWaitMask, signal);

        CaughtSignal = 0;
        struct sigaction noting { };
        noting.sa_handler = NoteSignal;
        noting.sa_mask = FEnding;
        for (std::size_t i = 0; i < EndingSignalCount; ++i) {
            ::sigaction(EndingSignals[i], nullptr, &FOldActions[i]);
            // A signal the caller ignores (nohup, a background job) stays ignored.
            if (FOldActions[i].sa_handler != SIG_IGN)
                ::sigaction(EndingSignals[i], &noting, nullptr);
        }
        struct sigaction ignoring { };
        ignoring.sa_handler = SIG_IGN;
        ::sigaction(SIGTSTP, &ignoring, &FOldStop);
    }
    ~TPromptSignals() { Restore(); }
    TPromptSignals(const TPromptSignals&) = delete;
    TPromptSignals& operator=(const TPromptSignals&) = delete;

    // Waits until fd has input, or an ending signal arrived (false).
    bool WaitForInput(int fd) const
    {
        for (;;) {
            if (CaughtSignal != 0)
                return false;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            if (::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &FWaitMask) > 0)
                return true;
            if (errno != EINTR)
                throw ECliFailure(WithReason("cannot read the password from the terminal", errno));
        }
    }

    // Call with the terminal restored: ends the program as the caught signal
    // does, if one was caught and its action ends programs.
    void RaiseCaught()
    {
        const int signal = CaughtSignal;
        Restore();
        if (signal != 0) {
            static_cast<void>(std::raise(signal)); // should it return, the error below ends the program
            throw ECliFailure("password entry interrupted");
        }
    }

private:
    // Actions first, then the mask: a signal still pending meets its old action.
    void Restore()
    {
        if (FRestored)
            return;
        FRestored = true;
        for (std::size_t i = 0; i < EndingSignalCount; ++i)
            ::sigaction(EndingSignals[i], &FOldActions[i], nullptr);
        ::sigaction(SIGTSTP, &FOldStop, nullptr);
        ::sigprocmask(SIG_SETMASK, &FOldMask, nullptr);
    }

    sigset_t FEnding {};
    sigset_t FOldMask {};
    sigset_t FWaitMask {};
    struct sigaction FOldActions[EndingSignalCount] { };
    struct sigaction FOldStop { };
    bool FRestored = false;
};

// The terminal with echo off and everything else as the user has it, put
// back whichever way the prompt ends.
class TQuietTerminal {
public:
    TQuietTerminal(int tty, const termios& saved)
        : FTty(tty)
        , FSaved(saved)
    {
        termios quiet = saved;
        // Canonical mode stays on: the terminal edits the line (and knows
        // UTF-8 characters when IUTF8 is set). ECHONL off: the line break is
        // written by the prompt, also when the line ends without one. TCSANOW
        // keeps what was typed ahead.
        quiet.c_lflag |= ICANON;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        if (::tcsetattr(tty, TCSANOW, &quiet) != 0)
            throw ECliFailure(WithReason("cannot turn off the terminal's echo", errno));
    }
    ~TQuietTerminal() { ::tcsetattr(FTty, TCSANOW, &FSaved); }
    TQuietTerminal(const TQuietTerminal&) = delete;
    TQuietTerminal& operator=(const TQuietTerminal&) = delete;

private:
    int FTty;
    termios FSaved;
};

// A prompt that cannot be shown does not stop the typing.
void WriteText(int fd, std::string_view text)
{
    static_cast<void>(WriteAll(fd, text));
}

enum class TLineEnd { LineBreak, EndOfInput, Signal };

// Reads the edited line into password, without its line break. In canonical
// mode each read returns at most one line; an end-of-file key inside a line
// hands over what was typed so far, and the line goes on.
TLineEnd ReadLine(int tty, const TPromptSignals& signals, TSecretBytes& password)
{
    char buffer[256];
    const TWipeOnExit wipeBuffer(buffer, sizeof buffer);
    for (;;) {
        if (!signals.WaitForInput(tty))
            return TLineEnd::Signal;
        const ssize_t got = ::read(tty, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ECliFailure(WithReason("cannot read the password from the terminal", errno));
        if (got == 0)
            return TLineEnd::EndOfInput;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n')
                return TLineEnd::LineBreak;
            password.Append(buffer[i]);
        }
    }
}

} // namespace

TTerminal::TTerminal()
    : FFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (FFd < 0)
        throw ECliUsage("no terminal to ask the password on (use --password-file or --password-fd)");
}

TTerminal::~TTerminal()
{
    ::close(FFd);
}

TSecretBytes TTerminal::AskLine(std::string_view prompt) const
{
    termios saved {};
    if (::tcgetattr(FFd, &saved) != 0)
        throw ECliFailure(WithReason("cannot use the terminal", errno));

    TPromptSignals signals;
    TSecretBytes password;
    TLineEnd end {};
    {
        const TQuietTerminal quiet(FFd, saved);
        // Only now: keys typed as soon as the prompt shows must not echo.
        WriteText(FFd, prompt);
        end = ReadLine(FFd, signals, password);
    }
    WriteText(FFd, "\n");
    if (end == TLineEnd::Signal) {
        password.Clear();
        signals.RaiseCaught();
    }
    if (end == TLineEnd::EndOfInput && password.Empty())
        throw ECliFailure("no password was typed");
    return password;
}
