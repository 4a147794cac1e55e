// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include "WipedString.h"

#include <cstdint>
#include <string>
#include <system_error>

// What the text file code of each system (TextFiles.cpp for POSIX,
// TextFilesWindows.cpp) shares: the messages of its failures, and the
// reading of an open file; and what each gives Save, which both share.

inline constexpr char NotARegularFile[] = "Not a regular file";

// EFileError with format's message for the file at path (its whole name, in
// the system's own notation) and the system's text for the failure.
[[noreturn]] void ThrowFileError(const char* format, const QString& path, const QString& systemText);

// EFileError "Stream write error" with the system's text for the failure.
[[noreturn]] void ThrowWriteError(int error);

// The C library's text for an errno value.
QString ErrnoText(int error);

// Each system's: the path as the system takes it, for the file replacement.
std::string SystemPath(const QString& path);

// Each system's: the text for the reason a file replacement gives.
QString SystemText(const std::error_code& reason);

// Each system's: a name that holds no file that Save may replace or write (a
// folder or device, or on Windows a file that may not be written) is refused
// before anything is written.
void CheckSaveTarget(const QString& path);

// Reads an open file to its end rather than trust its size (sizeHint): the
// file may grow or shrink meanwhile, and /proc files report none. More than
// capacity bytes are refused ("Text exceeds memo capacity"); a file that
// keeps growing stops one byte past the capacity. The bytes as read are
// wiped when dropped, once the caller has made its normalised copy.
TWipedString ReadWithinCapacity(int fd, std::int64_t sizeHint, std::int64_t capacity, const QString& path);
