// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <string_view>

// The Encrypt and Decrypt commands without a window, shared by the window and
// the command-line program.
//
// The encrypted text is the Base64 of the AES-192 CFB-8 encryption of the
// text's bytes, keyed with the SHA-1 digest of the password's bytes; its
// chain starts from the encryption of the zero block. Nothing else: no
// header, salt or check value, so a wrong password cannot be detected.

class TMLC_rijndael;

// Keys a fresh cipher as the format does: with the SHA-1 digest of the
// password's bytes, the chain starting from the encryption of the zero block.
void SetPasswordKey(TMLC_rijndael& cipher, std::string_view password);

std::string EncryptWithPassword(std::string_view password, std::string_view text);

// ASCII white space in the encrypted text (a line break a mail program or an
// editor put into or behind it) is dropped before decoding: encrypted text
// never contains any, and decoding it would shift every later group.
std::string DecryptWithPassword(std::string_view password, std::string_view text);

constexpr bool IsAsciiWhiteSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
