// SPDX-License-Identifier: BSD-2-Clause
#include "Platform.h"

#include "AnsiCodePage.h"
#include "CliErrors.h"
#include "MLCwipe.h"
#include "WindowsText.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <io.h>
#include <string>

namespace {

bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The console hands over UTF-16 units a line at a time, echoed as they are
// typed; each character becomes the code page's bytes here. Plain text is
// what is being encrypted, so every buffer is wiped.
class TConsoleTypedInput final : public TTypedInput {
public:
    explicit TConsoleTypedInput(HANDLE console)
        : FConsole(console)
    {
    }
    ~TConsoleTypedInput() override
    {
        WipeObject(FUnits);
        WipeObject(FBytes);
        WipeObject(FHighSurrogate);
    }
    TConsoleTypedInput(const TConsoleTypedInput&) = delete;
    TConsoleTypedInput& operator=(const TConsoleTypedInput&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override
    {
        while (FTaken == FHeld && !FEnded)
            ReadConsole();
        const std::size_t count = std::min(size, FHeld - FTaken);
        std::memcpy(buffer, FBytes + FTaken, count);
        FTaken += count;
        return count;
    }

private:
    // The room for the bytes of every unit read at once.
    static constexpr std::size_t UnitsRead = 1024;

    void ReadConsole()
    {
        WipeObject(FBytes);
        FHeld = FTaken = 0;
        DWORD got = 0;
        if (!::ReadConsoleW(FConsole, FUnits, static_cast<DWORD>(UnitsRead), &got, nullptr))
            throw ECliFailure(WithWindowsReason("cannot read standard input", ::GetLastError()));
        FEnded = got == 0;
        for (DWORD i = 0; i < got && !FEnded; ++i)
            Take(FUnits[i]);
        WipeObject(FUnits);
    }

    void Take(wchar_t unit)
    {
        // Ctrl+Z at the start of a line is the console's end of input; what
        // follows it on that line is not text.
        if (FCharacter == 0 && unit == L'\x1a') {
            FEnded = true;
            return;
        }
        if (IsHighSurrogate(unit) && FHighSurrogate == 0) {
            FHighSurrogate = unit;
            return;
        }
        // A lone surrogate has no bytes in any code page: it is refused.
        const bool pair = FHighSurrogate != 0 && IsLowSurrogate(unit);
        const wchar_t units[2] { FHighSurrogate != 0 ? FHighSurrogate : unit, unit };
        FHighSurrogate = 0;
        Put(units, pair ? 2 : 1);
    }

    void Put(const wchar_t* units, int count)
    {
        ++FCharacter;
        const int size = FPage.Encode(units, count, FBytes + FHeld);
        if (size == 0)
            throw ECliFailure("character " + std::to_string(FCharacter) + " of line " + std::to_string(FLine)
                + " of the typed text is not in this system's code page (" + std::to_string(FPage.Number()) + ")");
        FHeld += static_cast<std::size_t>(size);
        if (units[0] == L'\n') {
            ++FLine;
            FCharacter = 0;
        }
    }

    HANDLE FConsole;
    TAnsiCodePage FPage;
    wchar_t FUnits[UnitsRead] {};
    char FBytes[UnitsRead * TAnsiCodePage::MaxBytes] {};
    std::size_t FHeld = 0;
    std::size_t FTaken = 0;
    bool FEnded = false;
    wchar_t FHighSurrogate = 0; // the first half of a pair, waiting for the second
    std::size_t FLine = 1;
    std::size_t FCharacter = 0; // of the line, so far
};

} // namespace

std::unique_ptr<TTypedInput> TypedInputOn(int fd)
{
    const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode))
        return nullptr;
    return std::make_unique<TConsoleTypedInput>(console);
}
