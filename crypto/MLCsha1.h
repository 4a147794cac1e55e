// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCcore.h"
#include "MLCcpu.h"

#include <cstdint>

// SHA-1 of FIPS 180-1 over a message fed in pieces of any size.
class TMLC_sha1 : public TMLC_hash {
public:
    static const TMLC_hashkind Class;

    using TMLC_hash::TMLC_hash;
    ~TMLC_sha1() override;

    const TMLC_hashkind& ClassType() const noexcept override { return Class; }

    void Start() override;
    // Writes the 20-byte digest, then wipes the instance.
    void Finish(void* digest) override;
    void Wipe() override;
    void Feed(const void* buffer, std::uint32_t size) override;

protected:
    // One 64-bit count of message bits, wrapping modulo 2^64.
    std::uint32_t BitCountHigh = 0;
    std::uint32_t BitCountLow = 0;
    // Bytes waiting in MessageBlock; the bytes behind them are always zero.
    std::uint32_t BlockFill = 0;
    std::uint32_t DigestState[5] = { 0, 0, 0, 0, 0 };
    std::uint8_t MessageBlock[64] = {};

private:
    // Compresses whole 64-byte blocks (MessageBlock, or the caller's), then
    // zeroes the schedule and MessageBlock.
    void CompressBlocks(const std::uint8_t* blocks, std::uint32_t count) noexcept;
    void CompressBlock(const std::uint8_t* block) noexcept { CompressBlocks(block, 1); }

    // The best the processor has: the SHA extensions, or the portable steps.
    TMLC_sha1path Sha1Path = BestSha1Path();

    friend bool SelectSha1Path(TMLC_sha1& hash, TMLC_sha1path path) noexcept;
    friend TMLC_sha1path ActiveSha1Path(const TMLC_sha1& hash) noexcept;
};
