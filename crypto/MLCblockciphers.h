// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCcore.h"

#include <cstdint>

// The chaining machinery of every cipher with a 16-byte block: the initial and
// chaining vectors and the five modes, each with a fixed rule for a final
// piece shorter than a block. A concrete cipher adds its identity, key
// schedule, block operations, Wipe and self test.
class TMLC_blockcipher128 : public TMLC_blockcipher {
public:
    static const TMLC_blockcipherkind Class;

    using TMLC_blockcipher::TMLC_blockcipher;
    ~TMLC_blockcipher128() override;

    const TMLC_blockcipherkind& ClassType() const noexcept override { return Class; }

    // Without an initial vector the chain starts from E(zero block).
    void SetKey(const void* key, std::uint32_t size, const void* initialVector = nullptr) override;
    void Wipe() override;
    void ResetChain() override;
    void SetInitialVector(const void* value) override;
    void GetChainVector(void* out) override;

    void EncryptCbc(const void* in, void* out, std::uint32_t size) override;
    void DecryptCbc(const void* in, void* out, std::uint32_t size) override;
    void EncryptCfb8(const void* in, void* out, std::uint32_t size) override;
    void DecryptCfb8(const void* in, void* out, std::uint32_t size) override;
    void EncryptCfbBlock(const void* in, void* out, std::uint32_t size) override;
    void DecryptCfbBlock(const void* in, void* out, std::uint32_t size) override;
    void EncryptOfb(const void* in, void* out, std::uint32_t size) override;
    void DecryptOfb(const void* in, void* out, std::uint32_t size) override;
    void EncryptCtr(const void* in, void* out, std::uint32_t size) override;
    void DecryptCtr(const void* in, void* out, std::uint32_t size) override;

protected:
    // Raises "Cipher not initialized" before an unkeyed cipher reads or writes anything.
    void RequireKey() const
    {
        if (!Initialized) [[unlikely]]
            ThrowNotInitialized();
    }

    // Both hold FF bytes while the cipher is unkeyed.
    std::uint8_t InitialVector[16]
        = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // The feedback register of CBC, CFB and OFB, the counter block of CTR.
    std::uint8_t ChainVector[16]
        = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };

private:
    [[noreturn]] static void ThrowNotInitialized();
    // Adds 1 to ChainVector read as one big-endian 128-bit number.
    void IncrementCounter() noexcept;
    template <class BlockStep> void WholeBlocksThenTail(const void* in, void* out, std::uint32_t size, BlockStep step);
    // The tail rule of CBC, CFB-block and OFB: CV := E(CV), output := input xor CV.
    void XorTailWithNextChain(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count);
};
