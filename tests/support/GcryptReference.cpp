// SPDX-License-Identifier: BSD-2-Clause
// The references of OpenSslReference.h for the Windows build, where Debian
// has no OpenSSL: the same computation by libgcrypt (Debian's
// libgcrypt-mingw-w64-dev), and Base64 by Windows' own CryptBinaryToStringA.
#include "OpenSslReference.h"

#include <gcrypt.h>
#include <windows.h>

#include <wincrypt.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void Require(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(std::string("libgcrypt failed: ") + what);
}

// libgcrypt reports success as zero. The code itself is dropped: the exception names only the step
// that failed.
void RequireNoError(gcry_error_t error, const char* what)
{
    Require(error == 0, what);
}

using TCipher = std::unique_ptr<gcry_cipher_hd_t, void (*)(gcry_cipher_hd_t*)>;

TCipher OpenCipher(int mode, const unsigned char* key)
{
    // A static local, so the check runs on the first call only and later calls reuse its answer.
    static const bool started = gcry_check_version(nullptr) != nullptr;
    Require(started, "gcry_check_version");
    auto* handle = new gcry_cipher_hd_t {};
    // The handle is owned before it is opened. If opening or setting the key throws, the deleter
    // still frees it, and gcry_cipher_close ignores a handle that is still null.
    TCipher cipher(handle, [](gcry_cipher_hd_t* h) {
        gcry_cipher_close(*h);
        delete h;
    });
    RequireNoError(gcry_cipher_open(handle, GCRY_CIPHER_AES192, mode, 0), "gcry_cipher_open");
    RequireNoError(gcry_cipher_setkey(*handle, key, 24), "gcry_cipher_setkey");
    return cipher;
}

} // namespace

OpenSslPasswordKey OpenSslKeyOfPassword(std::string_view password)
{
    // The braces zero all 24 key bytes. SHA-1 fills the first 20, so the last four stay zero as
    // the key format requires.
    OpenSslPasswordKey result {};
    gcry_md_hash_buffer(GCRY_MD_SHA1, result.Key, password.data(), password.size());
    const unsigned char zero[16] = {};
    const TCipher cipher = OpenCipher(GCRY_CIPHER_MODE_ECB, result.Key);
    // ECB on a single block is the bare block cipher and takes no vector, which gives the
    // encryption of the zero block directly.
    RequireNoError(gcry_cipher_encrypt(*cipher, result.Iv, sizeof result.Iv, zero, sizeof zero), "ECB block");
    return result;
}

std::string OpenSslEncryptedText(std::string_view password, std::string_view text)
{
    const OpenSslPasswordKey key = OpenSslKeyOfPassword(password);
    // CFB-8 works byte by byte, so the cipher bytes are as many as the text's, with no padding.
    const TCipher cipher = OpenCipher(GCRY_CIPHER_MODE_CFB8, key.Key);
    RequireNoError(gcry_cipher_setiv(*cipher, key.Iv, sizeof key.Iv), "gcry_cipher_setiv");
    std::vector<unsigned char> cipherBytes(text.begin(), text.end());
    // A null input of length 0 tells libgcrypt to encrypt the buffer in place.
    RequireNoError(gcry_cipher_encrypt(*cipher, cipherBytes.data(), cipherBytes.size(), nullptr, 0), "CFB-8");
    // Empty text gives an empty string here, as the OpenSSL build also does, without calling
    // Windows.
    if (cipherBytes.empty())
        return {};
    constexpr DWORD OneLine = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto size = static_cast<DWORD>(cipherBytes.size());
    DWORD length = 0;
    // With no buffer, the call stores the size needed, counting the terminating null. The second
    // call stores the count without it, and the resize drops the spare character: 5 cipher bytes
    // give 9, then 8.
    Require(::CryptBinaryToStringA(cipherBytes.data(), size, OneLine, nullptr, &length), "CryptBinaryToStringA");
    std::string base64(length, '\0');
    Require(::CryptBinaryToStringA(cipherBytes.data(), size, OneLine, base64.data(), &length), "CryptBinaryToStringA");
    base64.resize(length);
    return base64;
}
