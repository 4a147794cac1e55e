// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// OpenSSL's AES as the independent reference for the Rijndael and chaining
// mode tests.

#include "TestBytes.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

// The mode names of NIST SP 800-38A, as in the vector file.
enum class PeerMode { Ecb, Cbc, Cfb8, Cfb128, Ofb, Ctr };

inline const EVP_CIPHER* PeerCipher(PeerMode mode, std::size_t keyBytes)
{
    const int variant = keyBytes == 16 ? 0 : keyBytes == 24 ? 1 : keyBytes == 32 ? 2 : -1;
    if (variant < 0)
        throw std::invalid_argument("AES key of " + std::to_string(keyBytes) + " bytes");
    using Maker = const EVP_CIPHER* (*)();
    static constexpr Maker makers[6][3] = {
        { EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb },
        { EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc },
        { EVP_aes_128_cfb8, EVP_aes_192_cfb8, EVP_aes_256_cfb8 },
        { EVP_aes_128_cfb128, EVP_aes_192_cfb128, EVP_aes_256_cfb128 },
        { EVP_aes_128_ofb, EVP_aes_192_ofb, EVP_aes_256_ofb },
        { EVP_aes_128_ctr, EVP_aes_192_ctr, EVP_aes_256_ctr },
    };
    return makers[static_cast<int>(mode)][variant]();
}

// OpenSSL's AES in the given mode over the whole input in one call, no padding.
inline Bytes PeerCrypt(PeerMode mode, bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Bytes out(in.size() + 16);
    int written = 0;
    int finalWritten = 0;
    const bool ok = context
        && EVP_CipherInit_ex(context.get(), PeerCipher(mode, key.size()), nullptr, key.data(),
               iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0)
            == 1
        && EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1
        && EVP_CipherUpdate(context.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) == 1
        && EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) == 1;
    if (!ok)
        throw std::runtime_error("OpenSSL AES failed");
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

inline Bytes PeerEncrypt(PeerMode mode, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    return PeerCrypt(mode, true, key, iv, in);
}

// One AES block under a 16-, 24- or 32-byte key.
inline Bytes PeerBlock(const Bytes& key, const Bytes& block)
{
    return PeerCrypt(PeerMode::Ecb, true, key, {}, block);
}

inline Bytes PeerBlockDecrypt(const Bytes& key, const Bytes& block)
{
    return PeerCrypt(PeerMode::Ecb, false, key, {}, block);
}
