// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "Utf8Chars.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The editor's bytes are text in the system's ANSI code page. On Linux, and
// on Windows where that code page is UTF-8 (65001), they are read as UTF-8
// (Utf8Chars.h). Any other Windows code page is read here: one byte a
// character, or in the double-byte code pages of East Asia a lead byte and
// the byte after it. A byte the code page does not assign, or one that
// stands for a control character with no picture of its own, is a marker,
// as a byte that is not UTF-8 is.

class TCodePage {
public:
    // A Windows code page by its number; Windows only.
    explicit TCodePage(unsigned number);

    unsigned Number() const noexcept { return FNumber; }

    TUtf8Char CharAt(const TByteDocument& document, std::size_t pos) const noexcept;
    std::size_t PreviousCharStart(const TByteDocument& document, std::size_t pos) const noexcept;
    std::size_t CharStartAtOrBefore(const TByteDocument& document, std::size_t pos) const noexcept;

    // Whether bytes read as text in this code page: every byte or pair a
    // character of it, and no control characters other than tab, CR and LF.
    bool IsReadable(std::string_view bytes) const noexcept;

    // The text's bytes in this code page, or, where it has a character the
    // code page cannot represent, the first such character and no bytes:
    // nothing is changed into a look-alike or a question mark.
    struct TEncoded {
        std::string Bytes;
        char32_t Unrepresentable = 0; // 0 when every character has its bytes
    };
    TEncoded Encode(std::u16string_view text) const;

private:
    // The code of each single byte, or Unassigned.
    static constexpr char32_t Unassigned = 0xFFFFFFFF;

    bool IsLead(unsigned char b) const noexcept { return FLead[b]; }
    TUtf8Char PairAt(const TByteDocument& document, std::size_t pos) const noexcept;

    unsigned FNumber;
    std::array<char32_t, 256> FSingle {};
    std::array<bool, 256> FLead {};
};

#ifdef _WIN32
// The code page of the editor's bytes where it is not UTF-8: the system's
// ANSI code page, read once; null where that is UTF-8.
const TCodePage* EditorCodePage();
#else
// Linux: always UTF-8.
constexpr const TCodePage* EditorCodePage() noexcept
{
    return nullptr;
}
#endif
