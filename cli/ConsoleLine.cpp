// SPDX-License-Identifier: BSD-2-Clause
#include "ConsoleLine.h"

#include "MLCwipe.h"
#include "PasswordSource.h"

#include <utility>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

TConsoleLine::~TConsoleLine()
{
    // A first half still waiting is a piece of the password too, so it is wiped with the rest.
    WipeObject(FHighSurrogate);
}

void TConsoleLine::Append(char16_t unit)
{
    if (FHighSurrogate != 0) {
        // The waiting half is cleared before anything is stored, so it cannot be paired a second
        // time even if Put throws.
        const char16_t high = std::exchange(FHighSurrogate, 0);
        if (IsLowSurrogate(unit)) {
            // Each half carries ten bits above its base: 0xD83D and 0xDE00 give 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            Put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(unit) - 0xDC00));
            return;
        }
        // Only the waiting half is replaced. The unit at hand goes on to the checks below, where
        // it may start a pair of its own.
        Put(Replacement);
    }
    if (IsHighSurrogate(unit))
        FHighSurrogate = unit;
    else
        Put(IsLowSurrogate(unit) ? Replacement : unit);
}

TWipedString TConsoleLine::Take()
{
    if (std::exchange(FHighSurrogate, 0) != 0)
        Put(Replacement);
    return std::exchange(FUtf8, TWipedString());
}

void TConsoleLine::Put(char32_t codePoint)
{
    const auto append = [this](char32_t byte) { AppendPasswordByte(FUtf8, static_cast<char>(byte), "the console"); };
    if (codePoint < 0x80) {
        append(codePoint);
    } else if (codePoint < 0x800) {
        append(0xC0 | (codePoint >> 6));
        append(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top four bits, then two groups of six.
        append(0xE0 | (codePoint >> 12));
        append(0x80 | ((codePoint >> 6) & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    } else {
        append(0xF0 | (codePoint >> 18));
        append(0x80 | ((codePoint >> 12) & 0x3F));
        append(0x80 | ((codePoint >> 6) & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    }
}
