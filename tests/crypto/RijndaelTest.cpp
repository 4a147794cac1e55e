// SPDX-License-Identifier: BSD-2-Clause
#include "AesPaths.h"
#include "AesReference.h"
#include "MLCbase64.h"
#include "MLCrijndael.h"
#include "MLCsha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>

namespace {

// Exposes the key material for the checks of its layout and of what Wipe leaves.
struct RijndaelFields : TMLC_rijndael {
    std::uint32_t Rounds() const { return RoundCount; }
    std::uint32_t EncryptKey(int row, int word) const { return EncryptRoundKeys[row][word]; }
    std::uint32_t DecryptKey(int row, int word) const { return DecryptRoundKeys[row][word]; }
    bool KeyTablesZero() const
    {
        for (int row = 0; row < 15; ++row)
            for (int word = 0; word < 8; ++word)
                if (EncryptRoundKeys[row][word] != 0 || DecryptRoundKeys[row][word] != 0)
                    return false;
        return true;
    }
    Bytes Initial() const { return { std::begin(InitialVector), std::end(InitialVector) }; }
    Bytes Chain() const { return { std::begin(ChainVector), std::end(ChainVector) }; }
};

Bytes ChainOf(TMLC_rijndael& cipher)
{
    Bytes chain(16);
    cipher.GetChainVector(chain.data());
    return chain;
}

TEST(Rijndael, IdentityAndSelfTest)
{
    EXPECT_EQ(TMLC_rijndael::Class.ClassId(), 9);
    EXPECT_EQ(TMLC_rijndael::Class.ClassAlgorithm(), "Rijndael");
    EXPECT_EQ(TMLC_rijndael::Class.ClassMaxKeySize(), 256);
    EXPECT_EQ(TMLC_rijndael::Class.ClassBlockSize(), 128);
    EXPECT_TRUE(TMLC_rijndael::Class.RunSelfTest());
    TMLC_rijndael cipher;
    const TMLC_cipher& asCipher = cipher;
    EXPECT_EQ(asCipher.ClassId(), 9);
    EXPECT_TRUE(asCipher.RunSelfTest());
    EXPECT_FALSE(cipher.IsInitialized());
}

class RijndaelBlocks : public OnEachAesPath { };

// Every accepted size runs the AES variant of its whole key bytes, extended
// with zero bytes: checked against OpenSSL on random keys and blocks.
TEST_P(RijndaelBlocks, KeySizesMapToTheZeroExtendedAesVariant)
{
    std::mt19937 random(197);
    const struct {
        std::uint32_t Bits;
        std::uint32_t Rounds;
        std::size_t AesBytes;
    } cases[] = { { 4, 10, 16 }, { 8, 10, 16 }, { 128, 10, 16 }, { 132, 10, 16 }, { 136, 12, 24 }, { 160, 12, 24 },
        { 192, 12, 24 }, { 196, 12, 24 }, { 200, 14, 32 }, { 256, 14, 32 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        for (int trial = 0; trial < 20; ++trial) {
            const Bytes key = RandomBytes(random, 32);
            Bytes aesKey = Slice(key, 0, c.Bits / 8);
            aesKey.resize(c.AesBytes, 0);
            RijndaelFields cipher;
            OnPath(cipher).SetKey(key.data(), c.Bits);
            ASSERT_EQ(cipher.Rounds(), c.Rounds);
            EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(PeerBlock(aesKey, Bytes(16, 0))));
            for (int block = 0; block < 4; ++block) {
                const Bytes plain = RandomBytes(random, 16);
                EXPECT_EQ(ToHex(EncryptedBlock(cipher, plain)), ToHex(PeerBlock(aesKey, plain)));
                EXPECT_EQ(ToHex(DecryptedBlock(cipher, plain)), ToHex(PeerBlockDecrypt(aesKey, plain)));
            }
        }
    }
}

INSTANTIATE_ON_EACH_AES_PATH(RijndaelBlocks);

// A key of fewer than 8 bits has no whole byte, and a digest that short
// comes as no buffer at all: no byte is read from it.
TEST(Rijndael, KeyWithoutWholeBytesNeedsNoBuffer)
{
    RijndaelFields cipher;
    cipher.SetKey(nullptr, 4);
    EXPECT_EQ(cipher.Rounds(), 10u);
    EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(PeerBlock(Bytes(16, 0), Bytes(16, 0))));
}

TEST(Rijndael, RefusedKeySizesLeaveNoKeyBehind)
{
    const Bytes key(33, 0x5A);
    for (const std::uint32_t bits : { 0u, 2u, 257u, 260u, 264u, 0xFFFFFFFFu }) {
        SCOPED_TRACE(bits);
        RijndaelFields cipher;
        cipher.SetKey(key.data(), 256); // a refused size also erases the key that was there
        EXPECT_EQ(MessageOf<EMLC_cipher>([&] { cipher.SetKey(key.data(), bits); }), "Invalid key size");
        EXPECT_FALSE(cipher.IsInitialized());
        EXPECT_EQ(cipher.Rounds(), 0u);
        EXPECT_TRUE(cipher.KeyTablesZero());
        EXPECT_EQ(cipher.Chain(), Bytes(16, 0xFF));
    }
}

TEST(Rijndael, WipeErasesKeyAndVectors)
{
    RijndaelFields cipher;
    EXPECT_EQ(cipher.Initial(), Bytes(16, 0xFF)); // a new instance starts wiped
    EXPECT_TRUE(cipher.KeyTablesZero());
    const Bytes key(32, 0x5A);
    cipher.SetKey(key.data(), 256);
    cipher.Wipe();
    EXPECT_FALSE(cipher.IsInitialized());
    EXPECT_EQ(cipher.Rounds(), 0u);
    EXPECT_TRUE(cipher.KeyTablesZero());
    EXPECT_EQ(cipher.Initial(), Bytes(16, 0xFF));
    EXPECT_EQ(cipher.Chain(), Bytes(16, 0xFF));
    Bytes out(16, 0xA5);
    EXPECT_EQ(
        MessageOf<EMLC_blockcipher>([&] { cipher.EncryptBlock(key.data(), out.data()); }), "Cipher not initialized");
    EXPECT_EQ(MessageOf<EMLC_blockcipher>([&] { cipher.GetChainVector(out.data()); }), "Cipher not initialized");
    EXPECT_EQ(out, Bytes(16, 0xA5));
}

// The application's road: the key is the password's SHA-1 digest and four
// zero bytes (AES-192), the chain starts from E(zero block), and texts are
// CFB-8 then Base64.
TEST(Rijndael, PasswordKeyIsTheSha1DigestAsAes192)
{
    const std::string text = "Dear diary,\r\ntoday nothing happened.";
    for (const std::string password : { "", "correct horse battery staple" }) {
        SCOPED_TRACE(password);
        Bytes aesKey(SHA_DIGEST_LENGTH + 4, 0);
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), aesKey.data());
        const Bytes startChain = PeerBlock(aesKey, Bytes(16, 0));

        RijndaelFields cipher;
        cipher.SetKeyFromPassword(password, TMLC_sha1::Class);
        EXPECT_EQ(cipher.Rounds(), 12u);
        EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(startChain));
        EXPECT_EQ(cipher.ComponentCount(), 0u); // the hash lived only for the call
        const std::string encrypted = cipher.EncryptText(text);
        EXPECT_EQ(encrypted,
            Base64EncodeText(AsText(PeerEncrypt(PeerMode::Cfb8, aesKey, startChain, { text.begin(), text.end() }))));

        RijndaelFields decrypting;
        decrypting.SetKeyFromPassword(password, TMLC_sha1::Class);
        EXPECT_EQ(decrypting.DecryptText(encrypted), text);
    }
}

} // namespace
