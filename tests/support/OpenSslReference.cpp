// SPDX-License-Identifier: BSD-2-Clause
#include "OpenSslReference.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

void Require(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(std::string("OpenSSL failed: ") + what);
}

// Encrypts the input in one go. The key must be as long as the cipher expects, since OpenSSL gets
// a bare pointer and cannot check; iv may be null for ECB, which uses none.
std::vector<unsigned char> Run(
    const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, const unsigned char* input, int size)
{
    TCipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Require(context != nullptr, "EVP_CIPHER_CTX_new");
    // One spare block, because OpenSSL may write more than the input's size while encrypting.
    std::vector<unsigned char> output(static_cast<std::size_t>(size) + 16);
    int length = 0;
    int tail = 0;
    Require(EVP_EncryptInit_ex(context.get(), cipher, nullptr, key, iv) == 1, "EVP_EncryptInit_ex");
    // Padding is on by default and would add a whole block in ECB: 16 bytes in would give 32 out,
    // and the "one block" check would fail. CFB-8 is not affected.
    Require(EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1, "EVP_CIPHER_CTX_set_padding");
    Require(EVP_EncryptUpdate(context.get(), output.data(), &length, input, size) == 1, "EVP_EncryptUpdate");
    // Writes after the bytes already produced. With padding off there is nothing left to add, but
    // an ECB input that is not a multiple of 16 bytes fails here.
    Require(EVP_EncryptFinal_ex(context.get(), output.data() + length, &tail) == 1, "EVP_EncryptFinal_ex");
    output.resize(static_cast<std::size_t>(length + tail));
    return output;
}

} // namespace

OpenSslPasswordKey OpenSslKeyOfPassword(std::string_view password)
{
    // Zeroed first, because SHA-1 writes only 20 of the 24 key bytes and the other four must be
    // zero.
    OpenSslPasswordKey result {};
    Require(
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), result.Key) != nullptr, "SHA1");
    const unsigned char zero[16] = {};
    const auto iv = Run(EVP_aes_192_ecb(), result.Key, nullptr, zero, 16);
    Require(iv.size() == sizeof result.Iv, "one block");
    std::copy(iv.begin(), iv.end(), result.Iv);
    return result;
}

// The longest text accepted is 1610612730 bytes, which encodes to 2147483640 characters, just
// under INT_MAX (2147483647). Empty text passes through every step and gives an empty string.
std::string OpenSslEncryptedText(std::string_view password, std::string_view text)
{
    // EVP counts in int; EVP_EncodeBlock's output must fit one too.
    Require(text.size() <= INT_MAX / 4 * 3 - 3, "text too long for one call");
    const OpenSslPasswordKey key = OpenSslKeyOfPassword(password);
    const auto cipherBytes = Run(EVP_aes_192_cfb8(), key.Key, key.Iv,
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    Require(cipherBytes.size() == text.size(), "one byte out for each byte in");
    // Four characters for each group of three bytes begun, plus the null that EVP_EncodeBlock
    // writes but does not count: 5 bytes need 4 * 2 + 1 = 9, and 8 are reported as written.
    std::string base64(4 * ((cipherBytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(base64.data()), cipherBytes.data(), static_cast<int>(cipherBytes.size()));
    Require(written == static_cast<int>(base64.size()) - 1, "EVP_EncodeBlock");
    base64.resize(static_cast<std::size_t>(written));
    return base64;
}
