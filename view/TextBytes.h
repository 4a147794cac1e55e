// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <string>
#include <string_view>

// The editor holds its text as a byte string in the system's 8-bit code page,
// with CR LF line breaks; Qt holds it as UTF-16 with one "\n" per line break.
// These are the two crossings between them.

// The editor's text as bytes: each line break becomes CR LF.
std::string BytesFromEditorText(const QString& text);

// Bytes as the editor takes them: the text ends at the first zero byte, and
// each CR LF, lone CR or lone LF is one line break.
QString EditorTextFromBytes(std::string_view bytes);

// As Open reads a file: CR LF, lone CR and lone LF each become CR LF; every
// other byte passes unchanged.
std::string NormaliseLineBreaks(std::string_view bytes);

// The bytes before the first zero byte.
std::string_view UpToFirstZero(std::string_view bytes) noexcept;
