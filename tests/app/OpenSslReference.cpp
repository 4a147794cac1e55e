/*
 * Produces a reference ciphertext with OpenSSL alone. The password's SHA-1 digest becomes an
 * AES-192 key, a zero block encrypted under that key becomes the IV, and the text is then
 * encrypted in CFB8 mode and returned as base64. Both encryptions go through Run, which throws if
 * OpenSSL reports a failure.
 */
#include "OpenSslReference.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::vector<unsigned char> Run(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
                               const unsigned char* input, int size)
{
    TCipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<unsigned char> output(static_cast<std::size_t>(size) + 16);
    int length = 0;
    int tail = 0;
    // Without this, padding would add a whole block to the 16-byte ECB input.
    if (!EVP_EncryptInit_ex(context.get(), cipher, nullptr, key, iv) || !EVP_CIPHER_CTX_set_padding(context.get(), 0)
        || !EVP_EncryptUpdate(context.get(), output.data(), &length, input, size)
        || !EVP_EncryptFinal_ex(context.get(), output.data() + length, &tail))
        throw std::runtime_error("OpenSSL failed");
    output.resize(static_cast<std::size_t>(length + tail));
    return output;
}

} // namespace

std::string OpenSslEncryptedText(std::string_view password, std::string_view text)
{
    // SHA-1 fills 20 of the 24 bytes; the last four stay zero.
    unsigned char key[24] = {};
    SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    const unsigned char zero[16] = {};
    const auto iv = Run(EVP_aes_192_ecb(), key, nullptr, zero, 16);
    const auto cipherBytes = Run(EVP_aes_192_cfb8(), key, iv.data(),
                                 reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_EncodeBlock also writes a terminating zero, hence the extra byte: 5 bytes need 4 * 2 + 1
    // = 9, and 8 are kept.
    std::string base64(4 * ((cipherBytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), cipherBytes.data(),
                                        static_cast<int>(cipherBytes.size()));
    base64.resize(static_cast<std::size_t>(written));
    return base64;
}
