// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

#include <string_view>

// The controlling terminal, for asking a password with echo off (POSIX).
class TTerminal {
public:
    // Throws ECliUsage when the program has no controlling terminal.
    TTerminal();
    ~TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    // Shows prompt and reads one line with the terminal's own line editing
    // (erase, kill, word erase, literal next; whole UTF-8 characters where the
    // terminal is set so) and echo off. An interrupt, quit, hang-up or
    // termination signal while it waits puts the terminal back as it was and
    // then ends the program as the signal would have. The suspend key puts
    // the terminal back and stops the program; once it is continued (after a
    // stop of any kind) echo goes off again and the prompt starts over. Throws
    // ECliFailure when the terminal ends before anything was typed, or the
    // line is longer than MaxPasswordSize.
    TWipedString AskLine(std::string_view prompt) const;

    // Shows a line of text, such as why a password was refused.
    void Tell(std::string_view line) const;

private:
    int FFd;
};
