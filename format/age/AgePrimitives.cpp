// SPDX-License-Identifier: BSD-2-Clause
#include "AgePrimitives.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

// Wraps libsodium's primitives and builds HKDF on its HMAC. The functions that draw random bytes,
// derive, authenticate or encrypt call RequireSodium first, so their callers have no start order
// to keep. Derived keys and HMAC states live in TAgeKey and THmacState, which wipe them on return
// and on a throw alike. A failed start, a size out of range or a failed derivation throws, while a
// tag or MAC that does not match is an ordinary false.
void WipeAgeSecret(void* bytes, std::size_t size) noexcept
{
    sodium_memzero(bytes, size);
}

void RequireSodium()
{
    // Safe to call from several threads at once, and again after the first.
    if (sodium_init() < 0)
        throw std::runtime_error("cannot start libsodium");
}

void FillRandom(std::span<std::uint8_t> bytes)
{
    RequireSodium();
    randombytes_buf(bytes.data(), bytes.size());
}

namespace {

// Wipes an HMAC state, which holds the key's padded blocks, whichever way the scope ends.
struct THmacState {
    crypto_auth_hmacsha256_state State;
    ~THmacState() { sodium_memzero(&State, sizeof State); }
};

constexpr std::uint8_t NoBytes[1] = { 0 };

// Gives libsodium a real address even for an empty span, whose data() may be null; the size passed
// with it is then 0, so the byte is not read.
const std::uint8_t* NonNull(std::span<const std::uint8_t> bytes)
{
    return bytes.empty() ? NoBytes : bytes.data();
}

} // namespace

void HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt, std::string_view info,
    std::span<std::uint8_t> out)
{
    RequireSodium();
    constexpr std::size_t HashSize = crypto_auth_hmacsha256_BYTES;
    // The counter is a single byte: 255 rounds of 32 bytes make 8160, and one more would wrap it
    // to 0.
    if (out.size() > 255 * HashSize)
        throw std::length_error("HKDF-SHA-256 gives at most 8160 bytes");
    TAgeKey prk;
    THmacState hmac;
    crypto_auth_hmacsha256_init(&hmac.State, NonNull(salt), salt.size());
    crypto_auth_hmacsha256_update(&hmac.State, NonNull(ikm), ikm.size());
    crypto_auth_hmacsha256_final(&hmac.State, prk.Data());

    TAgeKey block;
    // Each round hashes the previous block, info and the counter, starting at 1. For 40 bytes of
    // output, round 1 gives 32 and round 2 only the first 8 of its block.
    for (std::size_t done = 0, counter = 1; done < out.size(); done += HashSize, ++counter) {
        crypto_auth_hmacsha256_init(&hmac.State, prk.Data(), prk.size());
        if (done > 0)
            crypto_auth_hmacsha256_update(&hmac.State, block.Data(), block.size());
        crypto_auth_hmacsha256_update(&hmac.State, reinterpret_cast<const unsigned char*>(info.data()), info.size());
        const auto counterByte = static_cast<unsigned char>(counter);
        crypto_auth_hmacsha256_update(&hmac.State, &counterByte, 1);
        crypto_auth_hmacsha256_final(&hmac.State, block.Data());
        std::copy_n(block.Data(), std::min(HashSize, out.size() - done), out.data() + done);
    }
}

void HmacSha256(const TAgeKey& key, std::string_view message, std::span<std::uint8_t, 32> mac)
{
    RequireSodium();
    THmacState hmac;
    crypto_auth_hmacsha256_init(&hmac.State, key.Data(), key.size());
    crypto_auth_hmacsha256_update(&hmac.State, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&hmac.State, mac.data());
}

void Scrypt(std::string_view password, std::span<const std::uint8_t> salt, int logN, TAgeKey& key)
{
    RequireSodium();
    // Up to 62 the shift below stays within 64 bits; 0 would make N = 1, which scrypt does not
    // allow.
    if (logN < 1 || logN > 62)
        throw std::invalid_argument("scrypt work factor out of range");
    // Cleared so that an ENOMEM left by an earlier call is not taken for this one's.
    errno = 0;
    const int status = crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const std::uint8_t*>(password.data()),
        password.size(), NonNull(salt), salt.size(), std::uint64_t { 1 } << logN, 8, 1, key.Data(), key.size());
    if (status != 0) {
        if (errno == ENOMEM || errno == EFBIG)
            throw std::bad_alloc();
        throw std::runtime_error("scrypt failed (work factor " + std::to_string(logN) + ")");
    }
}

void AeadSeal(
    const TAgeKey& key, const std::uint8_t* nonce, const std::uint8_t* plain, std::size_t size, std::uint8_t* sealed)
{
    RequireSodium();
    crypto_aead_chacha20poly1305_ietf_encrypt(
        sealed, nullptr, size == 0 ? NoBytes : plain, size, nullptr, 0, nullptr, nonce, key.Data());
}

bool AeadOpen(const TAgeKey& key, const std::uint8_t* nonce, const std::uint8_t* sealed, std::size_t sealedSize,
    std::uint8_t* plain)
{
    RequireSodium();
    // Shorter input cannot hold a tag; the caller gets the same false as for a tag that does not
    // match.
    if (sealedSize < AeadTagSize)
        return false;
    return crypto_aead_chacha20poly1305_ietf_decrypt(
               plain, nullptr, nullptr, sealed, sealedSize, nullptr, 0, nonce, key.Data())
        == 0;
}

bool SameMac(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) noexcept
{
    return crypto_verify_32(a.data(), b.data()) == 0;
}
