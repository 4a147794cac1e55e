// SPDX-License-Identifier: BSD-2-Clause
#include "SecretBytes.h"

#include "MLCwipe.h"

#include <cstring>
#include <utility>

// Holds bytes in a growing block and overwrites them before the block is freed, replaced or
// emptied. Bytes beyond FSize hold no old content, since a dropped byte is wiped at once. A move
// leaves its source empty with zero capacity.
TSecretBytes::~TSecretBytes()
{
    WipeBytes(FData.get(), FCapacity);
}

TSecretBytes::TSecretBytes(TSecretBytes&& other) noexcept
    : FData(std::move(other.FData))
    , FSize(std::exchange(other.FSize, 0))
    , FCapacity(std::exchange(other.FCapacity, 0))
{
}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& other) noexcept
{
    if (this != &other) {
        WipeBytes(FData.get(), FCapacity);
        FData = std::move(other.FData);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
    }
    return *this;
}

void TSecretBytes::Append(char c)
{
    if (FSize == FCapacity) {
        // Capacity runs 64, 128, 256: the 65th byte moves 64 into a new block, and the old one is
        // wiped before its release.
        const std::size_t capacity = FCapacity == 0 ? 64 : FCapacity * 2;
        auto data = std::make_unique<char[]>(capacity);
        if (FSize != 0)
            std::memcpy(data.get(), FData.get(), FSize);
        WipeBytes(FData.get(), FCapacity);
        FData = std::move(data);
        FCapacity = capacity;
    }
    FData[FSize++] = c;
}

void TSecretBytes::RemoveLast() noexcept
{
    if (FSize != 0)
        WipeBytes(&FData[--FSize], 1);
}

void TSecretBytes::Clear() noexcept
{
    WipeBytes(FData.get(), FSize);
    FSize = 0;
}
