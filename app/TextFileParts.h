// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include "WipedString.h"

#include <cstdint>

// What the text file code of each system (TextFiles.cpp for POSIX,
// TextFilesWindows.cpp) shares: the messages of its failures, and the
// reading of an open file.

inline constexpr char NotARegularFile[] = "Not a regular file";

// EFileError with format's message for the file at path (its whole name, in
// the system's own notation) and the system's text for the failure.
[[noreturn]] void ThrowFileError(const char* format, const QString& path, const QString& systemText);

// EFileError "Stream write error" with the system's text for the failure.
[[noreturn]] void ThrowWriteError(int error);

// The C library's text for an errno value.
QString ErrnoText(int error);

// Reads an open file to its end rather than trust its size (sizeHint): the
// file may grow or shrink meanwhile, and /proc files report none. More than
// capacity bytes are refused ("Text exceeds memo capacity"); a file that
// keeps growing stops one byte past the capacity. The bytes as read are
// wiped when dropped, once the caller has made its normalised copy.
TWipedString ReadWithinCapacity(int fd, std::int64_t sizeHint, std::int64_t capacity, const QString& path);
