// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

#include <cstddef>
#include <string>

// The longest password taken from any source: far beyond any typed or
// generated one, and a bound on what a file without a line break (or an
// endless device) can make the program read.
inline constexpr std::size_t MaxPasswordSize = std::size_t { 64 } << 10;

// Appends c to password, or throws ECliFailure when the password from source
// ("the terminal", 'path') would grow beyond MaxPasswordSize.
void AppendPasswordByte(TWipedString& password, char c, const std::string& source);

// The bytes read from fd up to its first CR or LF, or its end. Nothing behind
// the line break is consumed, as the descriptor may be the one the input
// comes from: a descriptor that can seek is read in blocks and set back to
// just behind it, any other one byte at a time.
TWipedString ReadPasswordLine(int fd, const std::string& source);

TWipedString ReadPasswordFile(const std::string& path);

// Asks on the controlling terminal with echo off; an empty password is
// refused there and asked again. With confirm, asks twice and insists that
// both match. Throws ECliUsage when there is no terminal.
TWipedString AskPasswordOnTerminal(bool confirm);
