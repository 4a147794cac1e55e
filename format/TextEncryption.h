// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EncryptedTextKind.h"

#include <string>
#include <string_view>

// The formats Encrypt writes: the classic line, the default that stored
// lines and other copies of the program rely on, or the age format.
enum class TTextFormat { Classic, Age };

constexpr TTextFormat FormatOf(TEncryptedTextKind kind) noexcept
{
    return kind == TEncryptedTextKind::Classic ? TTextFormat::Classic : TTextFormat::Age;
}

// A whole text at once, for the window: the classic line, or armoured age
// whose lines end in lineBreak.
std::string EncryptText(
    TTextFormat format, std::string_view password, std::string_view text, std::string_view lineBreak);
