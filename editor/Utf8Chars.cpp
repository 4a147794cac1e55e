// SPDX-License-Identifier: BSD-2-Clause
#include "Utf8Chars.h"

#include "CodePage.h"

namespace {

// Finds where characters begin and end in a document's bytes. CharAt decides what one character
// is, and the backward searches try earlier bytes as a lead, keeping one only if CharAt decodes a
// valid sequence from it that reaches far enough. Where EditorCodePage gives a page, decoding and
// both backward searches go to it instead. Nothing is kept between calls.
bool IsContinuation(unsigned char b) noexcept
{
    return (b & 0xC0) == 0x80;
}

} // namespace

TUtf8Char CharAt(const TByteDocument& document, std::size_t pos) noexcept
{
    if (const TCodePage* page = EditorCodePage())
        return page->CharAt(document, pos);
    const auto lead = static_cast<unsigned char>(document.At(pos));
    if (lead < 0x80)
        return { lead, 1, true };
    const TUtf8Char invalid { InvalidByteBase + lead, 1, false };
    std::size_t length = 0;
    char32_t code = 0;
    // These bounds apply to the second byte only. Narrowing them for certain leads is enough to
    // refuse overlong forms, surrogates and codes above 0x10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return invalid;
    }
    // A sequence cut off by the document's end is refused before its missing bytes are read; its
    // lead then counts as one invalid byte.
    if (pos + length > document.Size())
        return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(document.At(pos + i));
        if (i == 1 ? (b < low || b > high) : !IsContinuation(b))
            return invalid;
        // E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (b & 0x3F);
    }
    return { code, static_cast<std::uint8_t>(length), true };
}

std::size_t NextCharEnd(const TByteDocument& document, std::size_t pos) noexcept
{
    // CharAt reads a CR as one byte, so the pair is joined here, before any code page is asked.
    if (document.At(pos) == '\r' && pos + 1 < document.Size() && document.At(pos + 1) == '\n')
        return pos + 2;
    return pos + CharAt(document, pos).Length;
}

std::size_t PreviousCharStart(const TByteDocument& document, std::size_t pos) noexcept
{
    if (const TCodePage* page = EditorCodePage())
        return page->PreviousCharStart(document, pos);
    const auto last = static_cast<unsigned char>(document.At(pos - 1));
    if (last == '\n' && pos >= 2 && document.At(pos - 2) == '\r')
        return pos - 2;
    if (last < 0x80 || !IsContinuation(last))
        return pos - 1;
    // A valid sequence ending at pos starts with a lead byte at most three
    // bytes back; decoding forward from any earlier boundary reaches it too.
    for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
        const TUtf8Char c = CharAt(document, pos - back);
        // The length must fit exactly: in 41 AC the 41 is valid but one byte long, so the stray AC
        // stands alone.
        if (c.Valid && c.Length == back)
            return pos - back;
        if (!IsContinuation(static_cast<unsigned char>(document.At(pos - back))))
            break;
    }
    return pos - 1;
}

std::size_t CharStartAtOrBefore(const TByteDocument& document, std::size_t pos) noexcept
{
    if (const TCodePage* page = EditorCodePage())
        return page->CharStartAtOrBefore(document, pos);
    // The document's end is a boundary itself and has no byte to read.
    if (pos == 0 || pos >= document.Size())
        return pos;
    if (document.At(pos) == '\n' && document.At(pos - 1) == '\r')
        return pos - 1;
    if (!IsContinuation(static_cast<unsigned char>(document.At(pos))))
        return pos;
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
        const std::size_t start = pos - back;
        const TUtf8Char c = CharAt(document, start);
        // A sequence that ends at or before pos does not contain it, so pos then stays a start of
        // its own.
        if (c.Valid && start + c.Length > pos)
            return start;
        if (!IsContinuation(static_cast<unsigned char>(document.At(start))))
            break;
    }
    return pos;
}
