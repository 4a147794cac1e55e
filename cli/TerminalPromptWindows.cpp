// SPDX-License-Identifier: BSD-2-Clause
#include "TerminalPrompt.h"

#include "AnsiCodePage.h"
#include "CliErrors.h"
#include "ConsoleLine.h"
#include "MLCwipe.h"
#include "PasswordSource.h"
#include "WindowsText.h"

#include <windows.h>

#include <atomic>
#include <io.h>
#include <string>
#include <string_view>
#include <utility>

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

// The UTF-16 units of the code point that starts at text[at], which
// ConsoleLine made well-formed UTF-8; at moves past it.
int NextUnits(std::string_view text, std::size_t& at, wchar_t (&units)[2])
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    const char32_t lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
    at += static_cast<std::size_t>(length);
    if (code < 0x10000) {
        units[0] = static_cast<wchar_t>(code);
        return 1;
    }
    units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    return 2;
}

// The password as the window makes it from the same keys, so that a text
// encrypted in one program decrypts in the other. A character the code page
// cannot represent is refused; the message gives its place in the line, not
// the character, which would put part of the password on the screen.
TWipedString InAnsiCodePage(TWipedString utf8)
{
    const TAnsiCodePage page;
    if (page.Number() == CP_UTF8)
        return utf8;
    TWipedString bytes;
    const std::string_view text = utf8.View();
    wchar_t units[2] {};
    char encoded[TAnsiCodePage::MaxBytes] {};
    const TWipeOnExit wipeUnits(units, sizeof units);
    const TWipeOnExit wipeEncoded(encoded, sizeof encoded);
    std::size_t place = 0;
    for (std::size_t at = 0; at < text.size();) {
        const int count = NextUnits(text, at, units);
        ++place;
        const int size = page.Encode(units, count, encoded);
        if (size == 0)
            throw ECliFailure("character " + std::to_string(place)
                + " of the password is not in this system's code page (" + std::to_string(page.Number()) + ")");
        for (int i = 0; i < size; ++i)
            AppendPasswordByte(bytes, encoded[i], "the console");
    }
    return bytes;
}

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

TWipedString TTerminal::AskLine(std::string_view prompt) const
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
    TWipedString password = line.Take();
    while (!password.Empty() && password.View().back() == '\r')
        password.RemoveLast();
    // Ctrl+Z at the start of a line is the console's end of input.
    if (ended || endKeyFirst)
        throw ECliFailure("no password was typed");
    return InAnsiCodePage(std::move(password));
}

void TTerminal::Tell(std::string_view line) const
{
    WriteText(line);
    WriteText("\n");
}
