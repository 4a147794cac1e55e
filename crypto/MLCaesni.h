// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

// The AES-NI transforms. They read the cipher's own round key rows (row r
// holds round key r in its first 16 bytes, in the byte order the instructions
// use), so both paths share one key schedule and one wipe. A chain is the
// cipher's 16-byte ChainVector, read at the start and written back at the end.
// Callers check for the instructions first (MLCcpu.h). Every step is an
// instruction whose timing does not depend on the data: constant-time.
namespace aesni {

using TRoundKeys = const std::uint32_t (*)[8];

void EncryptBlock(TRoundKeys keys, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) noexcept;
void DecryptBlock(TRoundKeys decryptKeys, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) noexcept;

// Every byte; the register never leaves the CPU between two bytes.
void EncryptCfb8(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
    std::size_t size) noexcept;
// Whole 16-byte pieces only (wide: with VAES); returns the bytes done.
std::size_t DecryptCfb8(TRoundKeys keys, std::uint32_t rounds, bool wide, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t size) noexcept;

// Whole blocks, 8 at a time.
void DecryptCbc(TRoundKeys decryptKeys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t blocks) noexcept;
void DecryptCfbBlock(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t blocks) noexcept;
void Ctr(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
    std::size_t blocks) noexcept;

} // namespace aesni
