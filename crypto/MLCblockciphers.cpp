// SPDX-License-Identifier: BSD-2-Clause
#include "MLCblockciphers.h"

#include "MLCbytes.h"
#include "MLCwipe.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t BlockBytes = 16;

// target := a xor b over count bytes, inlined where the modes call it for a
// block or a tail. The modes do not call the out-of-line XorBytes: measured
// on 16-byte blocks it took about ten times as long, and it takes only two
// operands.
inline void XorInto(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        target[i] = a[i] ^ b[i];
}

// The CFB-8 register moves one byte towards its start and takes in the new
// cipher byte at its end. It runs once per byte of text, between two block
// encryptions of the register: as two 8-byte moves it costs no library call,
// and the block's word loads can be served from those two stores directly.
void ShiftInCipherByte(std::uint8_t (&chain)[16], std::uint8_t cipherByte) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, chain, 8);
        std::memcpy(&high, chain + 8, 8);
        // Xor in one half, or in the other (the bits never overlap): unlike
        // halves stay in general registers, where a vector merge would put a
        // register transfer between the cipher byte and the next block.
        low = (low >> 8) ^ (high << 56);
        high = (high >> 8) | (std::uint64_t { cipherByte } << 56);
        std::memcpy(chain, &low, 8);
        std::memcpy(chain + 8, &high, 8);
    } else {
        std::memmove(chain, chain + 1, 15);
        chain[15] = cipherByte;
    }
}

} // namespace

constinit const TMLC_blockcipherkind TMLC_blockcipher128::Class { -1, "", -1, 128, &NoSelfTest };

TMLC_blockcipher128::~TMLC_blockcipher128()
{
    if (Initialized)
        Wipe();
}

void TMLC_blockcipher128::ThrowNotInitialized()
{
    throw EMLC_blockcipher(MsgCipherNotInitialized);
}

void TMLC_blockcipher128::SetKey(const void* key, std::uint32_t size, const void* initialVector)
{
    TMLC_blockcipher::SetKey(key, size, initialVector);
    SetKeySchedule(key, size);
    if (initialVector != nullptr) {
        std::memcpy(InitialVector, initialVector, BlockBytes);
    } else {
        std::memset(InitialVector, 0, BlockBytes);
        EncryptBlock(InitialVector, InitialVector);
    }
    ResetChain();
}

void TMLC_blockcipher128::Wipe()
{
    WipeObject(InitialVector, 0xFF);
    WipeObject(ChainVector, 0xFF);
    TMLC_blockcipher::Wipe();
}

void TMLC_blockcipher128::ResetChain()
{
    RequireKey();
    std::memcpy(ChainVector, InitialVector, BlockBytes);
}

void TMLC_blockcipher128::SetInitialVector(const void* value)
{
    RequireKey();
    std::memcpy(InitialVector, value, BlockBytes);
    ResetChain();
}

void TMLC_blockcipher128::GetChainVector(void* out)
{
    RequireKey();
    std::memcpy(out, ChainVector, BlockBytes);
}

void TMLC_blockcipher128::IncrementCounter() noexcept
{
    for (int i = 15; i >= 0; --i)
        if (++ChainVector[i] != 0)
            break;
}

void TMLC_blockcipher128::XorTailWithNextChain(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count)
{
    EncryptBlock(ChainVector, ChainVector);
    XorInto(out, in, ChainVector, count);
}

// The frame of CBC, CFB-block and OFB: whole blocks in order, then a tail of
// 1 to 15 bytes under the next chain value. Each step reads its block's input
// before it writes the output, so in and out may be the same buffer.
template <class BlockStep>
void TMLC_blockcipher128::WholeBlocksThenTail(const void* in, void* out, std::uint32_t size, BlockStep step)
{
    RequireKey();
    const std::uint8_t* source = ByteAddress(in);
    std::uint8_t* target = ByteAddress(out);
    for (std::uint32_t n = size / BlockBytes; n > 0; --n, source += BlockBytes, target += BlockBytes)
        step(source, target);
    if (size % BlockBytes != 0)
        XorTailWithNextChain(source, target, size % BlockBytes);
}

void TMLC_blockcipher128::EncryptCbc(const void* in, void* out, std::uint32_t size)
{
    WholeBlocksThenTail(in, out, size, [this](const std::uint8_t* source, std::uint8_t* target) {
        std::uint8_t block[BlockBytes];
        XorInto(block, source, ChainVector, BlockBytes);
        EncryptBlock(block, ChainVector);
        std::memcpy(target, ChainVector, BlockBytes);
    });
}

// The tail is encrypted, not decrypted: the same key stream as EncryptCbc's.
void TMLC_blockcipher128::DecryptCbc(const void* in, void* out, std::uint32_t size)
{
    WholeBlocksThenTail(in, out, size, [this](const std::uint8_t* source, std::uint8_t* target) {
        std::uint8_t cipherBlock[BlockBytes];
        std::uint8_t plainBlock[BlockBytes];
        std::memcpy(cipherBlock, source, BlockBytes);
        DecryptBlock(cipherBlock, plainBlock);
        XorInto(target, plainBlock, ChainVector, BlockBytes);
        std::memcpy(ChainVector, cipherBlock, BlockBytes);
    });
}

void TMLC_blockcipher128::EncryptCfb8(const void* in, void* out, std::uint32_t size)
{
    RequireKey();
    const std::uint8_t* source = ByteAddress(in);
    std::uint8_t* target = ByteAddress(out);
    for (std::uint32_t i = 0; i < size; ++i) {
        std::uint8_t keyStream[BlockBytes];
        EncryptBlock(ChainVector, keyStream);
        const auto cipherByte = static_cast<std::uint8_t>(source[i] ^ keyStream[0]);
        target[i] = cipherByte;
        ShiftInCipherByte(ChainVector, cipherByte);
    }
}

void TMLC_blockcipher128::DecryptCfb8(const void* in, void* out, std::uint32_t size)
{
    RequireKey();
    const std::uint8_t* source = ByteAddress(in);
    std::uint8_t* target = ByteAddress(out);
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint8_t cipherByte = source[i];
        std::uint8_t keyStream[BlockBytes];
        EncryptBlock(ChainVector, keyStream);
        target[i] = cipherByte ^ keyStream[0];
        ShiftInCipherByte(ChainVector, cipherByte);
    }
}

void TMLC_blockcipher128::EncryptCfbBlock(const void* in, void* out, std::uint32_t size)
{
    WholeBlocksThenTail(in, out, size, [this](const std::uint8_t* source, std::uint8_t* target) {
        EncryptBlock(ChainVector, ChainVector);
        XorInto(ChainVector, ChainVector, source, BlockBytes);
        std::memcpy(target, ChainVector, BlockBytes);
    });
}

void TMLC_blockcipher128::DecryptCfbBlock(const void* in, void* out, std::uint32_t size)
{
    WholeBlocksThenTail(in, out, size, [this](const std::uint8_t* source, std::uint8_t* target) {
        std::uint8_t cipherBlock[BlockBytes];
        std::memcpy(cipherBlock, source, BlockBytes);
        EncryptBlock(ChainVector, ChainVector);
        XorInto(target, cipherBlock, ChainVector, BlockBytes);
        std::memcpy(ChainVector, cipherBlock, BlockBytes);
    });
}

void TMLC_blockcipher128::EncryptOfb(const void* in, void* out, std::uint32_t size)
{
    WholeBlocksThenTail(in, out, size, [this](const std::uint8_t* source, std::uint8_t* target) {
        EncryptBlock(ChainVector, ChainVector);
        XorInto(target, source, ChainVector, BlockBytes);
    });
}

void TMLC_blockcipher128::DecryptOfb(const void* in, void* out, std::uint32_t size)
{
    EncryptOfb(in, out, size);
}

void TMLC_blockcipher128::EncryptCtr(const void* in, void* out, std::uint32_t size)
{
    RequireKey();
    const std::uint8_t* source = ByteAddress(in);
    std::uint8_t* target = ByteAddress(out);
    std::uint32_t remaining = size;
    while (remaining > 0) {
        const std::uint32_t count = remaining < BlockBytes ? remaining : BlockBytes;
        std::uint8_t keyStream[BlockBytes];
        EncryptBlock(ChainVector, keyStream);
        IncrementCounter();
        XorInto(target, source, keyStream, count);
        source += count;
        target += count;
        remaining -= count;
    }
}

void TMLC_blockcipher128::DecryptCtr(const void* in, void* out, std::uint32_t size)
{
    EncryptCtr(in, out, size);
}
