// SPDX-License-Identifier: BSD-2-Clause
// The known answers of FIPS 197 and NIST SP 800-38A in tests/data on each AES
// path: they need no reference implementation and run in every build, the
// Windows one too.
#include "VectorFile.h"
#include "AesPaths.h"
#include "MLCblockciphers.h"
#include "MLCrijndael.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr struct {
    std::string_view Name;
    TMLC_ciphermode Mode;
} ModeNames[]
    = { { "CBC", cmCBC }, { "CFB8", cmCFB8bit }, { "CFB128", cmCFBblock }, { "OFB", cmOFB }, { "CTR", cmCTR } };

TMLC_ciphermode ModeNamed(std::string_view name)
{
    for (const auto& mode : ModeNames)
        if (name == mode.Name)
            return mode.Mode;
    throw std::invalid_argument("no mode " + std::string(name));
}

// Encrypts or decrypts in the cipher's own mode.
void Crypt(TMLC_blockcipher& cipher, bool encrypt, const void* in, void* out, std::size_t size)
{
    if (encrypt)
        cipher.EncryptBytes(in, out, static_cast<std::uint32_t>(size));
    else
        cipher.DecryptBytes(in, out, static_cast<std::uint32_t>(size));
}

Bytes Apply(TMLC_blockcipher& cipher, bool encrypt, const Bytes& in)
{
    Bytes out(in.size(), 0xA5);
    Crypt(cipher, encrypt, in.data(), out.data(), in.size());
    return out;
}

// Exposes the key schedule for the check of its first and last rows.
struct RijndaelFields : TMLC_rijndael {
    std::uint32_t Rounds() const { return RoundCount; }
    std::uint32_t EncryptKey(int row, int word) const { return EncryptRoundKeys[row][word]; }
    std::uint32_t DecryptKey(int row, int word) const { return DecryptRoundKeys[row][word]; }
};

class RijndaelVectors : public OnEachAesPath { };

// FIPS 197's examples and the last round key of its key expansions, kept
// in tests/data/aes_block.vec. Word c of row r of the schedule is w[4r+c],
// its first byte least significant; the inverse cipher shares the first and
// last rows, and nothing beyond the schedule is written.
TEST_P(RijndaelVectors, Fips197Vectors)
{
    for (const VectorRecord& record : ReadVectorFile("aes_block.vec")) {
        const Bytes key = Hex(record.at("Key"));
        SCOPED_TRACE(record.at("Key"));
        RijndaelFields cipher;
        OnPath(cipher).SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
        const auto rounds = static_cast<int>(std::stoul(record.at("Rounds")));
        EXPECT_EQ(cipher.Rounds(), static_cast<std::uint32_t>(rounds));

        if (record.contains("Ciphertext")) {
            const Bytes plain = Hex(record.at("Plaintext"));
            const std::string cipherText = record.at("Ciphertext");
            EXPECT_EQ(ToHex(EncryptedBlock(cipher, plain)), cipherText);
            EXPECT_EQ(ToHex(DecryptedBlock(cipher, Hex(cipherText))), ToHex(plain));
            Bytes block = plain; // In = Out
            cipher.EncryptBlock(block.data(), block.data());
            EXPECT_EQ(ToHex(block), cipherText);
            cipher.DecryptBlock(block.data(), block.data());
            EXPECT_EQ(ToHex(block), ToHex(plain));
        }
        if (record.contains("LastRoundKey")) {
            const Bytes last = Hex(record.at("LastRoundKey"));
            const auto wordAt = [](const Bytes& bytes, int word) {
                const std::size_t at = 4 * static_cast<std::size_t>(word);
                return bytes[at] | std::uint32_t { bytes[at + 1] } << 8 | std::uint32_t { bytes[at + 2] } << 16
                    | std::uint32_t { bytes[at + 3] } << 24;
            };
            for (int word = 0; word < 4; ++word) {
                EXPECT_EQ(cipher.EncryptKey(0, word), wordAt(key, word));
                EXPECT_EQ(cipher.EncryptKey(rounds, word), wordAt(last, word));
                EXPECT_EQ(cipher.DecryptKey(0, word), wordAt(key, word));
                EXPECT_EQ(cipher.DecryptKey(rounds, word), wordAt(last, word));
            }
            for (int row = 0; row < 15; ++row)
                for (int word = row <= rounds ? 4 : 0; word < 8; ++word) {
                    EXPECT_EQ(cipher.EncryptKey(row, word), 0u) << row << ":" << word;
                    EXPECT_EQ(cipher.DecryptKey(row, word), 0u) << row << ":" << word;
                }
        }
    }
}

INSTANTIATE_ON_EACH_AES_PATH(RijndaelVectors);

class BlockModeVectors : public OnEachAesPath { };

TEST_P(BlockModeVectors, NistSp800_38aVectors)
{
    const auto records = ReadVectorFile("aes_modes.vec");
    ASSERT_EQ(records.size(), 15u);
    for (const VectorRecord& record : records) {
        const TMLC_ciphermode mode = ModeNamed(record.at("Mode"));
        const Bytes key = Hex(record.at("Key"));
        const Bytes plain = Hex(record.at("Plaintext"));
        const Bytes cipherText = Hex(record.at("Ciphertext"));
        SCOPED_TRACE(record.at("Mode") + " with a " + std::to_string(key.size() * 8) + "-bit key");
        TMLC_rijndael cipher;
        OnPath(cipher).SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8), Hex(record.at("IV")).data());
        cipher.CipherMode = mode;
        EXPECT_EQ(ToHex(Apply(cipher, true, plain)), ToHex(cipherText));
        cipher.ResetChain();
        EXPECT_EQ(ToHex(Apply(cipher, false, cipherText)), ToHex(plain));

        // In place and in two calls: the chain runs on from one call to the next.
        const std::uint32_t split = mode == cmCFB8bit ? 7 : 16;
        const auto size = static_cast<std::uint32_t>(plain.size());
        for (const bool encrypt : { true, false }) {
            Bytes buffer = encrypt ? plain : cipherText;
            cipher.ResetChain();
            Crypt(cipher, encrypt, buffer.data(), buffer.data(), split);
            Crypt(cipher, encrypt, buffer.data() + split, buffer.data() + split, size - split);
            EXPECT_EQ(ToHex(buffer), ToHex(encrypt ? cipherText : plain)) << (encrypt ? "encrypt" : "decrypt");
        }
    }
}

INSTANTIATE_ON_EACH_AES_PATH(BlockModeVectors);

} // namespace
