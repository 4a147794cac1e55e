// SPDX-License-Identifier: BSD-2-Clause
#include "TerminalPrompt.h"

#include "CliErrors.h"
#include "ConsoleLine.h"
#include "MLCwipe.h"
#include "WindowsText.h"

#include <windows.h>

#include <atomic>
#include <io.h>
#include <string>

namespace {

HANDLE ConsoleInput(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The console's mode while echo is off, for the Ctrl+C handler, which runs on
// a thread of its own and is given no context: the one place the program keeps
// state outside an object.
struct TSavedConsole {
    std::atomic<HANDLE> Input { nullptr };
    std::atomic<DWORD> Mode { 0 };
};

TSavedConsole& Saved()
{
    static TSavedConsole saved;
    return saved;
}

// Ctrl+C, Ctrl+Break or a closed window: echo comes back on, then the
// default handler ends the program as the key would have.
BOOL WINAPI RestoreOnControl(DWORD)
{
    if (const HANDLE input = Saved().Input.load())
        ::SetConsoleMode(input, Saved().Mode.load());
    return FALSE;
}

void WriteText(std::string_view text)
{
    const HANDLE output = ::CreateFileW(
        L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return; // a prompt that cannot be shown does not stop the typing
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    ::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    ::CloseHandle(output);
}

// The console's mode with echo off, put back whichever way the prompt ends.
class TQuietConsole {
public:
    TQuietConsole(HANDLE input, DWORD saved)
        : FInput(input)
        , FSaved(saved)
    {
        Saved().Mode = saved;
        Saved().Input = input;
        ::SetConsoleCtrlHandler(RestoreOnControl, TRUE);
        const DWORD quiet
            = (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
        if (!::SetConsoleMode(input, quiet))
            throw ECliFailure(WithWindowsReason("cannot turn off the console's echo", ::GetLastError()));
    }
    ~TQuietConsole()
    {
        ::SetConsoleMode(FInput, FSaved);
        ::SetConsoleCtrlHandler(RestoreOnControl, FALSE);
        Saved().Input = nullptr;
    }
    TQuietConsole(const TQuietConsole&) = delete;
    TQuietConsole& operator=(const TQuietConsole&) = delete;

private:
    HANDLE FInput;
    DWORD FSaved;
};

} // namespace

TTerminal::TTerminal()
    : FFd(-1)
{
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode))
        FFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(input), 0);
    if (FFd < 0) {
        if (input != INVALID_HANDLE_VALUE)
            ::CloseHandle(input);
        throw ECliUsage("no terminal to ask the password on (use --password-file or --password-fd)");
    }
}

TTerminal::~TTerminal()
{
    ::_close(FFd);
}

TSecretBytes TTerminal::AskLine(std::string_view prompt) const
{
    const HANDLE input = ConsoleInput(FFd);
    DWORD saved = 0;
    if (!::GetConsoleMode(input, &saved))
        throw ECliFailure(WithWindowsReason("cannot use the console", ::GetLastError()));

    TConsoleLine line;
    bool ended = false;
    bool endKeyFirst = false;
    {
        const TQuietConsole quiet(input, saved);
        // Only now: keys typed as soon as the prompt shows must not echo.
        WriteText(prompt);
        wchar_t buffer[256];
        const TWipeOnExit wipeBuffer(buffer, sizeof buffer);
        bool lineBreak = false;
        while (!lineBreak) {
            DWORD got = 0;
            if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr))
                throw ECliFailure(WithWindowsReason("cannot read the password from the console", ::GetLastError()));
            if (got == 0) {
                ended = line.Empty();
                break;
            }
            for (DWORD i = 0; i < got && !lineBreak; ++i) {
                lineBreak = buffer[i] == L'\n';
                if (!lineBreak) {
                    endKeyFirst = endKeyFirst || (line.Empty() && buffer[i] == L'\x1a');
                    line.Append(static_cast<char16_t>(buffer[i]));
                }
            }
        }
    }
    WriteText("\n");
    TSecretBytes password = line.Take();
    while (!password.Empty() && password.View().back() == '\r')
        password.RemoveLast();
    // Ctrl+Z at the start of a line is the console's end of input.
    if (ended || endKeyFirst)
        throw ECliFailure("no password was typed");
    return password;
}

void TTerminal::Tell(std::string_view line) const
{
    WriteText(line);
    WriteText("\n");
}
