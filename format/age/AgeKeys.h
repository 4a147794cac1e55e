// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Wipes with libsodium's wipe, which the compiler cannot remove.
void WipeAgeSecret(void* bytes, std::size_t size) noexcept;

// A key of the format in a fixed place, wiped when it goes. Neither copied
// nor moved, so that no second copy is ever left behind.
template <std::size_t Size> struct TAgeSecretBlock {
    std::array<std::uint8_t, Size> Bytes {};

    TAgeSecretBlock() = default;
    ~TAgeSecretBlock() { WipeAgeSecret(Bytes.data(), Bytes.size()); }
    TAgeSecretBlock(const TAgeSecretBlock&) = delete;
    TAgeSecretBlock& operator=(const TAgeSecretBlock&) = delete;

    std::uint8_t* Data() noexcept { return Bytes.data(); }
    const std::uint8_t* Data() const noexcept { return Bytes.data(); }
    static constexpr std::size_t size() noexcept { return Size; }
};

// The 128-bit key of one file, from which the header's and the payload's
// keys are derived.
using TAgeFileKey = TAgeSecretBlock<16>;
// A key of ChaCha20-Poly1305 or of the header's HMAC.
using TAgeKey = TAgeSecretBlock<32>;
