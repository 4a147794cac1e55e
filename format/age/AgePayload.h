// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeKeys.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The payload's STREAM: chunks of 64 KiB sealed with ChaCha20-Poly1305
// under a key derived from the file key and the payload's 16-byte nonce.
// Chunk i is sealed with the 12-byte nonce of i as an 11-byte big-endian
// counter and a last byte of 1 on the last chunk, 0 on the others, so that
// chunks can be neither reordered, dropped nor appended.

inline constexpr std::size_t AgeChunkSize = std::size_t { 64 } << 10;
inline constexpr std::size_t AgeSealedChunkSize = AgeChunkSize + 16;
inline constexpr std::size_t AgePayloadNonceSize = 16;

class TAgeChunkCipher {
public:
    TAgeChunkCipher(const TAgeFileKey& fileKey, const std::uint8_t* payloadNonce);

    // Seals the next chunk: size bytes (at most AgeChunkSize) into size + 16.
    void Seal(const std::uint8_t* plain, std::size_t size, bool last, std::uint8_t* sealed);
    // Opens the next chunk into sealedSize - 16 bytes; false, with the count
    // left where it was, when it is not the next chunk as sealed (damaged, or
    // last when it was not sealed as last, or the other way round).
    [[nodiscard]] bool Open(const std::uint8_t* sealed, std::size_t sealedSize, bool last, std::uint8_t* plain);

    // Chunks sealed or opened so far.
    std::uint64_t Count() const noexcept { return FCount; }

private:
    std::array<std::uint8_t, 12> Nonce(bool last) const;

    TAgeKey FKey;
    std::uint64_t FCount = 0; // the low 64 bits of the 88-bit counter, which never get further
    bool FEnded = false;
};
