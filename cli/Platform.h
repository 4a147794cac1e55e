// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// What marrowleaf-cli needs from the system beyond standard C++, with one
// implementation for POSIX (PlatformPosix.cpp) and one for Windows
// (PlatformWindows.cpp). The terminal prompt (TerminalPrompt.h) and the
// replacing of OUT (system/FileReplacement.h) have one of each too. Paths
// are UTF-8.

// "what: the system's reason": for an errno value, or on Windows for the
// system's own error code (the system category).
std::string WithSystemReason(const std::string& what, const std::error_code& reason);

// The program's arguments, the program's name first, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard input and output carry bytes unchanged: no line break or end of
// file character is translated.
void UseBinaryStandardStreams();

// Whether fd is an open descriptor of the process.
bool IsOpenDescriptor(int fd);

// Opens the null device on each of standard input, output and error that is
// closed, so that no file the program opens takes their place: a message
// meant for standard error would otherwise go into it.
void OpenNullOnClosedStandardDescriptors();

// Text typed on a console as the input, read as the window would take the
// same keys: on Windows the bytes of the ANSI code page (a character it
// cannot represent is refused with its place), lines ending in CR LF, and
// Ctrl+Z at the start of a line ending the text. Null where fd is no
// console, and on POSIX, where a terminal's bytes are read as they are.
class TTypedInput {
public:
    virtual ~TTypedInput() = default;
    // Up to size bytes of the text; none at its end.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};
std::unique_ptr<TTypedInput> TypedInputOn(int fd);

// A descriptor open for reading, not handed on to other programs; -1 with
// errno set when the file cannot be opened.
int OpenForReading(const std::string& path);

// What is left to read of a regular file; nothing for a pipe or a terminal.
std::optional<std::uint64_t> SizeLeft(int fd);
