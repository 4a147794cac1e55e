// SPDX-License-Identifier: BSD-2-Clause
#include "TerminalPrompt.h"

#include "CliErrors.h"
#include "FileDescriptor.h"
#include "MLCwipe.h"
#include "PasswordSource.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <span>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Signals noted while the prompt has echo off: first those that end the
// program (SIGQUIT for the same reason as the interrupt key), then the suspend
// key and the continuation after any stop.
constexpr int NotedSignals[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT };
constexpr int StopSignals[] = { SIGTSTP, SIGCONT };
constexpr int ContinueSignal[] = { SIGCONT };
constexpr std::size_t NotedSignalCount = std::size(NotedSignals);

// The one thing a signal handler can reach: which signals arrived.
volatile std::sig_atomic_t CaughtSignal = 0; // an ending one
volatile std::sig_atomic_t SuspendCaught = 0;
volatile std::sig_atomic_t ContinueCaught = 0;

extern "C" void NoteSignal(int signal)
{
    if (signal == SIGTSTP)
        SuspendCaught = 1;
    else if (signal == SIGCONT)
        ContinueCaught = 1;
    else
        CaughtSignal = signal;
}

sigset_t SetOf(std::span<const int> signals)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals)
        sigaddset(&set, signal);
    return set;
}

enum class TWakeUp { Input, Ending, Suspend, Continued };

// While it lives the noted signals are blocked except inside WaitForInput,
// where they only note themselves. The first ending one is raised again, with
// the action it had before, once the terminal is back (RaiseCaught); the
// suspend key stops the program once the terminal is back (StopHere). The
// terminal itself discards the line typed so far on any of these keys.
class TPromptSignals {
public:
    TPromptSignals()
    {
        const sigset_t noted = SetOf(NotedSignals);
        ::sigprocmask(SIG_BLOCK, &noted, &FOldMask);
        FWaitMask = FOldMask;
        for (const int signal : NotedSignals)
            sigdelset(&FWaitMask, signal);

        CaughtSignal = 0;
        SuspendCaught = 0;
        ContinueCaught = 0;
        struct sigaction noting { };
        noting.sa_handler = NoteSignal;
        noting.sa_mask = noted;
        for (std::size_t i = 0; i < NotedSignalCount; ++i) {
            ::sigaction(NotedSignals[i], nullptr, &FOldActions[i]);
            // A signal the caller ignores (nohup, a shell without job control)
            // stays ignored.
            if (FOldActions[i].sa_handler != SIG_IGN)
                ::sigaction(NotedSignals[i], &noting, nullptr);
        }
    }
    ~TPromptSignals() { Restore(); }
    TPromptSignals(const TPromptSignals&) = delete;
    TPromptSignals& operator=(const TPromptSignals&) = delete;

    // Waits until fd has input, or a noted signal arrived.
    TWakeUp WaitForInput(int fd) const
    {
        for (;;) {
            if (CaughtSignal != 0)
                return TWakeUp::Ending;
            if (SuspendCaught != 0)
                return TWakeUp::Suspend;
            if (ContinueCaught != 0)
                return TWakeUp::Continued;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            if (::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &FWaitMask) > 0)
                return TWakeUp::Input;
            if (errno != EINTR)
                throw ECliFailure(WithReason("cannot read the password from the terminal", errno));
        }
    }

    // Forgets a continuation that came before the prompt was shown again
    // (a program continued in the background is stopped again when it sets
    // the terminal, and continued once more in the foreground).
    void ForgetContinuation() const
    {
        const sigset_t continuation = SetOf(ContinueSignal);
        const timespec now {};
        while (::sigtimedwait(&continuation, nullptr, &now) == SIGCONT) { }
        ContinueCaught = 0;
    }

    // Call with the terminal restored: stops the program as the suspend key
    // does, and returns once it is continued.
    void StopHere() const
    {
        const int index = IndexOf(SIGTSTP);
        struct sigaction noting { };
        ::sigaction(SIGTSTP, &FOldActions[index], &noting);
        const sigset_t stopping = SetOf(StopSignals);
        ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
        static_cast<void>(std::raise(SIGTSTP));
        ::sigprocmask(SIG_BLOCK, &stopping, nullptr);
        ::sigaction(SIGTSTP, &noting, nullptr);
        SuspendCaught = 0;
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
    static int IndexOf(int signal)
    {
        int index = 0;
        while (NotedSignals[index] != signal)
            ++index;
        return index;
    }

    // Actions first, then the mask: a signal still pending meets its old action.
    void Restore()
    {
        if (FRestored)
            return;
        FRestored = true;
        for (std::size_t i = 0; i < NotedSignalCount; ++i)
            ::sigaction(NotedSignals[i], &FOldActions[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &FOldMask, nullptr);
    }

    sigset_t FOldMask {};
    sigset_t FWaitMask {};
    struct sigaction FOldActions[NotedSignalCount] { };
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

enum class TLineEnd { LineBreak, EndOfInput, Signal, Suspend, Continued };

// Reads the edited line into password, without its line break. In canonical
// mode each read returns at most one line; an end-of-file key inside a line
// hands over what was typed so far, and the line goes on.
TLineEnd ReadLine(int tty, const TPromptSignals& signals, TWipedString& password)
{
    char buffer[256];
    const TWipeOnExit wipeBuffer(buffer, sizeof buffer);
    for (;;) {
        switch (signals.WaitForInput(tty)) {
        case TWakeUp::Input:
            break;
        case TWakeUp::Ending:
            return TLineEnd::Signal;
        case TWakeUp::Suspend:
            return TLineEnd::Suspend;
        case TWakeUp::Continued:
            return TLineEnd::Continued;
        }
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
            AppendPasswordByte(password, buffer[i], "the terminal");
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

TWipedString TTerminal::AskLine(std::string_view prompt) const
{
    termios saved {};
    if (::tcgetattr(FFd, &saved) != 0)
        throw ECliFailure(WithReason("cannot use the terminal", errno));

    TPromptSignals signals;
    TWipedString password;
    TLineEnd end {};
    for (;;) {
        {
            const TQuietTerminal quiet(FFd, saved);
            signals.ForgetContinuation();
            // Only now: keys typed as soon as the prompt shows must not echo.
            WriteText(FFd, prompt);
            end = ReadLine(FFd, signals, password);
        }
        if (end != TLineEnd::Suspend && end != TLineEnd::Continued)
            break;
        // Whatever was typed before the stop is gone; the line starts over.
        WriteText(FFd, "\n");
        password.Clear();
        if (end == TLineEnd::Suspend)
            signals.StopHere();
        else
            ::tcflush(FFd, TCIFLUSH);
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

void TTerminal::Tell(std::string_view line) const
{
    WriteText(FFd, line);
    WriteText(FFd, "\n");
}
