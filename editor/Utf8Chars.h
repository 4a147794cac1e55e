// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"

#include <cstddef>
#include <cstdint>

// The editor's characters: each valid UTF-8 sequence is one, each byte that
// is not part of one is one (shown as a marker), and a CR LF pair is one.
// Where Windows' ANSI code page is not UTF-8, the same functions read that
// code page's characters instead (CodePage.h).

struct TUtf8Char {
    char32_t Code; // the byte itself when not Valid
    std::uint8_t Length;
    bool Valid;
};

constexpr char32_t InvalidByteBase = 0x110000; // Code of an invalid byte b is InvalidByteBase + b

// The character that starts at pos (pos < document size).
TUtf8Char CharAt(const TByteDocument& document, std::size_t pos) noexcept;
// The start of the character that ends at pos (pos > 0).
std::size_t PreviousCharStart(const TByteDocument& document, std::size_t pos) noexcept;
// The end of the character that starts at pos (pos < document size).
std::size_t NextCharEnd(const TByteDocument& document, std::size_t pos) noexcept;
// The nearest character start at or before pos.
std::size_t CharStartAtOrBefore(const TByteDocument& document, std::size_t pos) noexcept;
