// SPDX-License-Identifier: BSD-2-Clause
#include "ReadableText.h"

#include "CodePage.h"

#include <cstddef>

namespace {

bool IsControl(char32_t codePoint) noexcept
{
    if (codePoint == U'\t' || codePoint == U'\r' || codePoint == U'\n')
        return false;
    // Covers the controls below the space, DEL, and the block 80 to 9F.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// The range of the first continuation byte after a lead byte: narrower than
// 80..BF where a wider range would allow overlong forms, surrogates or code
// points beyond U+10FFFF.
struct TLead {
    int Continuations;
    unsigned char Low;
    unsigned char High;
};

TLead LeadOf(unsigned char byte) noexcept
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return { 1, 0x80, 0xBF };
    if (byte == 0xE0)
        return { 2, 0xA0, 0xBF };
    // E0 and ED also lie within E1..EF or next to it, so ED must be tested before that wider range
    // to keep its narrower limit.
    if (byte == 0xED)
        return { 2, 0x80, 0x9F };
    if (byte >= 0xE1 && byte <= 0xEF)
        return { 2, 0x80, 0xBF };
    if (byte == 0xF0)
        return { 3, 0x90, 0xBF };
    if (byte >= 0xF1 && byte <= 0xF3)
        return { 3, 0x80, 0xBF };
    if (byte == 0xF4)
        return { 3, 0x80, 0x8F };
    // Stray continuation bytes, C0, C1 and F5 to FF cannot start a character.
    return { -1, 0, 0 };
}

} // namespace

bool IsReadableText(std::string_view bytes) noexcept
{
    // A code page, where there is one, decides alone; the UTF-8 walk below runs only without it.
    if (const TCodePage* page = EditorCodePage())
        return page->IsReadable(bytes);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        if (lead < 0x80) {
            if (IsControl(lead))
                return false;
            continue;
        }
        const TLead form = LeadOf(lead);
        // The lead byte is already passed, so a character cut off at the end is refused here: E2
        // 82 leaves one byte where two are needed.
        if (form.Continuations < 0 || bytes.size() - i < static_cast<std::size_t>(form.Continuations))
            return false;
        // Keeps the lead's payload bits. For E2 82 AC the mask is 0F, giving 2, then 82, then
        // 20AC.
        char32_t codePoint = lead & (0x3F >> form.Continuations);
        for (int k = 0; k < form.Continuations; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i++]);
            const unsigned char low = k == 0 ? form.Low : 0x80;
            const unsigned char high = k == 0 ? form.High : 0xBF;
            if (next < low || next > high)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (IsControl(codePoint))
            return false;
    }
    // Empty input gets here too and counts as readable.
    return true;
}
