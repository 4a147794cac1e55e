// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// Plain text files: the editor's bytes, no header, no byte-order mark. Errors
// are EFileError with the system's own text for the failure.

// Reads the whole file and normalises its line breaks to CR LF. A file larger
// than capacity bytes is refused before it is read ("Text exceeds memo
// capacity").
std::string LoadTextFile(const QString& path, std::int64_t capacity);

// Replaces the file through a new file in the same folder, so a failed write
// leaves an existing file whole and nothing else behind; the new file keeps
// the old one's owner, group, mode and extended attributes, its access list
// among them (system/FileReplacement.h), or is not saved. Where the folder
// allows no new file, a writable file is written in place, its whole new
// size reserved before the old text is touched. Returns a note for the user
// when the saved file could not keep the old one's owner or group, else
// nothing.
QString SaveTextFile(const QString& path, std::string_view bytes);

// The system's text for a failure as messages show it: without trailing
// spaces, line breaks and periods.
QString TrimmedSystemText(const QString& text);
