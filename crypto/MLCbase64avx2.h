// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

// Base64 decoding 32 characters (8 groups) at a time with AVX2. Callers check
// for the instructions first (MLCcpu.h) and finish what is left over with the
// portable code.
namespace base64avx2 {

// The count of leading characters, in whole blocks of 32, that are all in
// the alphabet.
std::size_t AlphabetPrefix(const std::uint8_t* input, std::size_t size) noexcept;

// Decodes leading blocks of 32 characters while all of a block's characters
// are in the alphabet, at most blockCount of them; 24 bytes each. Returns the
// blocks decoded.
std::size_t DecodeAlphabetBlocks(const std::uint8_t* input, std::size_t blockCount, std::uint8_t* output) noexcept;

} // namespace base64avx2
