// SPDX-License-Identifier: BSD-2-Clause
#include "TerminalPrompt.h"

#include "CliErrors.h"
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

    // One buffer, wiped at the end, for any password of a sane length.
    std::wstring line;
    line.reserve(4096);
    const TWipeOnExit wipeLine(line.data(), line.capacity() * sizeof(wchar_t));
    bool ended = false;
    {
        const TQuietConsole quiet(input, saved);
        // Only now: keys typed as soon as the prompt shows must not echo.
        WriteText(prompt);
        wchar_t buffer[256];
        const TWipeOnExit wipeBuffer(buffer, sizeof buffer);
        for (;;) {
            DWORD got = 0;
            if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr))
                throw ECliFailure(WithWindowsReason("cannot read the password from the console", ::GetLastError()));
            if (got == 0) {
                ended = line.empty();
                break;
            }
            line.append(buffer, got);
            if (line.back() == L'\n')
                break;
        }
    }
    WriteText("\n");
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
        line.pop_back();
    // Ctrl+Z at the start of a line is the console's end of input.
    if (ended || line.starts_with(L'\x1a'))
        throw ECliFailure("no password was typed");
    TSecretBytes password;
    std::string utf8 = Narrow(line);
    const TWipeOnExit wipeUtf8(utf8.data(), utf8.size());
    for (const char c : utf8)
        password.Append(c);
    return password;
}
