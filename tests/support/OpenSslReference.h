// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <string_view>

// The encrypted text as OpenSSL computes it: AES-192 in CFB-8, keyed with the
// SHA-1 digest of the password followed by four zero bytes, starting from the
// encryption of the zero block; then Base64 on one line. The Windows build
// computes the same with libgcrypt (GcryptReference.cpp).
std::string OpenSslEncryptedText(std::string_view password, std::string_view text);

// The key and the first chaining vector of that text, as "openssl enc -K -iv"
// takes them.
struct OpenSslPasswordKey {
    unsigned char Key[24];
    unsigned char Iv[16];
};
OpenSslPasswordKey OpenSslKeyOfPassword(std::string_view password);
