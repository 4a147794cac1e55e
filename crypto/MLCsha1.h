#pragma once

#include "MLCcore.h"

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
    // Compresses 64 bytes (MessageBlock, or a whole block of the caller's),
    // then zeroes the schedule and MessageBlock.
    void CompressBlock(const std::uint8_t* block) noexcept;
};
