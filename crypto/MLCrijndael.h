#pragma once

#include "MLCblockciphers.h"

#include <cstdint>

// Rijndael with a 128-bit block: AES for keys of up to 256 bits. A key that
// is shorter than its AES length is extended with zero bytes (160 bits gives
// AES-192 on the key and four zero bytes).
class TMLC_rijndael : public TMLC_blockcipher128 {
public:
    static const TMLC_blockcipherkind Class;

    using TMLC_blockcipher128::TMLC_blockcipher128;
    ~TMLC_rijndael() override;

    const TMLC_blockcipherkind& ClassType() const noexcept override { return Class; }

    void Wipe() override;
    void EncryptBlock(const void* in, void* out) override;
    void DecryptBlock(const void* in, void* out) override;

protected:
    void SetKeySchedule(const void* key, std::uint32_t size) override;

    // 10, 12 or 14 once keyed; 0 when wiped.
    std::uint32_t RoundCount = 0;
    // Row r holds round key r in words 0 to 3; everything else stays zero.
    std::uint32_t EncryptRoundKeys[15][8] = {};
    // The round keys of the equivalent inverse cipher, same shape.
    std::uint32_t DecryptRoundKeys[15][8] = {};
};
