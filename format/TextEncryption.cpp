// SPDX-License-Identifier: BSD-2-Clause
#include "TextEncryption.h"

#include "AgeStreams.h"
#include "PasswordCommands.h"

// Hands the text to the chosen format's encryption; lineBreak reaches only the age branch, the
// classic one ignores it.
std::string EncryptText(
    TTextFormat format, std::string_view password, std::string_view text, std::string_view lineBreak)
{
    if (format == TTextFormat::Age)
        return AgeEncryptText(password, text, lineBreak);
    return EncryptWithPassword(password, text);
}
