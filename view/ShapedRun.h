// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "Utf8Chars.h"

#include <cstddef>

class TByteDocument;

// Characters that cannot be drawn from per-character advances: combining
// marks, right-to-left text, scripts whose letters change shape with their
// neighbours, emoji and the joiners and selectors between them.
bool NeedsShaping(const TUtf8Char& c) noexcept;
// Characters that belong to the one before them: a caret never stops before one.
bool JoinsPrevious(const TUtf8Char& c) noexcept;
// Characters drawn as a boxed hex value: bytes that are not UTF-8 and
// control characters, which have no picture of their own.
constexpr bool IsMarker(const TUtf8Char& c) noexcept
{
    return !c.Valid || (c.Code < 0x20 && c.Code != '\t') || c.Code == 0x7F;
}

// The end of the piece of shaped characters starting at pos, pos itself when
// the character there needs no shaping: at most MaxCharacters characters,
// and never splitting a character from the marks that belong to it. Rows are
// found from the widths of such pieces, each measured once.
std::size_t ShapedRunEnd(const TByteDocument& document, std::size_t pos, std::size_t limit);
