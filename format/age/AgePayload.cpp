// SPDX-License-Identifier: BSD-2-Clause
#include "AgePayload.h"

#include "AgePrimitives.h"

#include <stdexcept>

// Seals and opens the payload's chunks in order: the constructor derives the key once, Nonce
// builds each nonce from FCount, and Seal or Open raises the count after success and ends the
// cipher with the last chunk.
TAgeChunkCipher::TAgeChunkCipher(const TAgeFileKey& fileKey, const std::uint8_t* payloadNonce)
{
    HkdfSha256(fileKey.Bytes, { payloadNonce, AgePayloadNonceSize }, "payload", FKey.Bytes);
}

std::array<std::uint8_t, 12> TAgeChunkCipher::Nonce(bool last) const
{
    std::array<std::uint8_t, 12> nonce {};
    // The count goes big-endian into bytes 3 to 10, leaving 0 to 2 zero: a count of 258 puts 2 in
    // byte 10 and 1 in byte 9.
    for (int i = 0; i < 8; ++i)
        nonce[10 - i] = static_cast<std::uint8_t>(FCount >> (8 * i));
    nonce[11] = last ? 1 : 0;
    return nonce;
}

void TAgeChunkCipher::Seal(const std::uint8_t* plain, std::size_t size, bool last, std::uint8_t* sealed)
{
    if (FEnded || size > AgeChunkSize)
        throw std::logic_error("age chunk sealed after the last, or larger than 64 KiB");
    AeadSeal(FKey, Nonce(last).data(), plain, size, sealed);
    ++FCount;
    FEnded = last;
}

bool TAgeChunkCipher::Open(const std::uint8_t* sealed, std::size_t sealedSize, bool last, std::uint8_t* plain)
{
    if (FEnded || sealedSize > AgeSealedChunkSize)
        return false;
    if (!AeadOpen(FKey, Nonce(last).data(), sealed, sealedSize, plain))
        return false;
    ++FCount;
    FEnded = last;
    return true;
}
