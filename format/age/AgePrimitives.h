// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeKeys.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The primitives of the format, all libsodium's: its random bytes,
// ChaCha20-Poly1305 (IETF), HMAC-SHA-256, scrypt; and HKDF-SHA-256 of RFC
// 5869 written on its HMAC.

// Makes libsodium ready once per process; every function here calls it.
void RequireSodium();

void FillRandom(std::span<std::uint8_t> bytes);

// HKDF-Extract with salt, then HKDF-Expand with info, into out (at most 255
// blocks of 32 bytes).
void HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt, std::string_view info,
    std::span<std::uint8_t> out);

void HmacSha256(const TAgeKey& key, std::string_view message, std::span<std::uint8_t, 32> mac);

// scrypt of RFC 7914 with r = 8, p = 1 and N = 2^logN: 2^logN KiB of memory
// for as long as it runs, given back before it returns. Throws bad_alloc
// when the memory cannot be had.
void Scrypt(std::string_view password, std::span<const std::uint8_t> salt, int logN, TAgeKey& key);

constexpr std::size_t AeadNonceSize = 12;
constexpr std::size_t AeadTagSize = 16;

// ChaCha20-Poly1305 with no associated data: sealed is size + AeadTagSize
// bytes, the cipher text and then its tag.
void AeadSeal(
    const TAgeKey& key, const std::uint8_t* nonce, const std::uint8_t* plain, std::size_t size, std::uint8_t* sealed);
// False, with nothing written, when the tag does not match.
[[nodiscard]] bool AeadOpen(const TAgeKey& key, const std::uint8_t* nonce, const std::uint8_t* sealed,
    std::size_t sealedSize, std::uint8_t* plain);

// Compares two MACs in time that does not depend on where they differ.
bool SameMac(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) noexcept;
