// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCblockciphers.h"
#include "MLCcpu.h"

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

    // The modes whose block steps the hardware path runs several at a time,
    // or, in CFB-8 encryption, with the register kept in a vector.
    void EncryptCfb8(const void* in, void* out, std::uint32_t size) override;
    void DecryptCfb8(const void* in, void* out, std::uint32_t size) override;
    void DecryptCbc(const void* in, void* out, std::uint32_t size) override;
    void DecryptCfbBlock(const void* in, void* out, std::uint32_t size) override;
    void EncryptCtr(const void* in, void* out, std::uint32_t size) override;

protected:
    void SetKeySchedule(const void* key, std::uint32_t size) override;

    // 10, 12 or 14 once keyed; 0 when wiped.
    std::uint32_t RoundCount = 0;
    // Row r holds round key r in words 0 to 3; everything else stays zero.
    std::uint32_t EncryptRoundKeys[15][8] = {};
    // The round keys of the equivalent inverse cipher, same shape.
    std::uint32_t DecryptRoundKeys[15][8] = {};

private:
    // The best the processor has; both paths read the round keys above.
    TMLC_aespath AesPath = BestAesPath();

    friend bool SelectAesPath(TMLC_rijndael& cipher, TMLC_aespath path) noexcept;
    friend TMLC_aespath ActiveAesPath(const TMLC_rijndael& cipher) noexcept;
};
