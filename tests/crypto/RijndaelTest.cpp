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

Bytes Encrypt(TMLC_rijndael& cipher, const Bytes& block)
{
    Bytes out(16);
    cipher.EncryptBlock(block.data(), out.data());
    return out;
}

Bytes Decrypt(TMLC_rijndael& cipher, const Bytes& block)
{
    Bytes out(16);
    cipher.DecryptBlock(block.data(), out.data());
    return out;
}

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

TEST_P(RijndaelBlocks, Fips197AppendixC)
{
    const Bytes plain = Hex("00112233445566778899aabbccddeeff");
    const Bytes key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const struct {
        std::uint32_t KeyBits;
        std::uint32_t Rounds;
        const char* CipherText;
    } cases[] = { { 128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a" }, { 192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191" },
        { 256, 14, "8ea2b7ca516745bfeafc49904b496089" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.KeyBits);
        RijndaelFields cipher;
        OnPath(cipher).SetKey(key.data(), c.KeyBits);
        EXPECT_EQ(cipher.Rounds(), c.Rounds);
        EXPECT_EQ(ToHex(Encrypt(cipher, plain)), c.CipherText);
        EXPECT_EQ(ToHex(Decrypt(cipher, Hex(c.CipherText))), ToHex(plain));
        Bytes block = plain; // In = Out
        cipher.EncryptBlock(block.data(), block.data());
        EXPECT_EQ(ToHex(block), c.CipherText);
        cipher.DecryptBlock(block.data(), block.data());
        EXPECT_EQ(ToHex(block), ToHex(plain));
    }
}

// Word c of row r is w[4r+c] of FIPS-197 appendix A, its first byte least
// significant; the inverse cipher shares the first and last rows, and
// nothing beyond the schedule is written.
TEST(Rijndael, RoundKeyLayout)
{
    const struct {
        const char* Key;
        int Rounds;
        std::uint32_t LastRow[4];
    } cases[] = {
        { "2b7e151628aed2a6abf7158809cf4f3c", 10, { 0xa8f914d0, 0x8925eec9, 0xc80c3fe1, 0xa60c63b6 } },
        { "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 12, { 0x6fa08be9, 0x3c778c44, 0x0472cc8e, 0x02220001 } },
        { "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 14,
            { 0xd19048fe, 0x0b8d18e6, 0x44f36d04, 0x1e636c70 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        const Bytes key = Hex(c.Key);
        RijndaelFields cipher;
        cipher.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
        for (int word = 0; word < 4; ++word) {
            const std::size_t at = 4 * static_cast<std::size_t>(word);
            const std::uint32_t keyWord = key[at] | std::uint32_t { key[at + 1] } << 8
                | std::uint32_t { key[at + 2] } << 16 | std::uint32_t { key[at + 3] } << 24;
            EXPECT_EQ(cipher.EncryptKey(0, word), keyWord);
            EXPECT_EQ(cipher.EncryptKey(c.Rounds, word), c.LastRow[word]);
            EXPECT_EQ(cipher.DecryptKey(0, word), keyWord);
            EXPECT_EQ(cipher.DecryptKey(c.Rounds, word), c.LastRow[word]);
        }
        for (int row = 0; row < 15; ++row)
            for (int word = row <= c.Rounds ? 4 : 0; word < 8; ++word) {
                EXPECT_EQ(cipher.EncryptKey(row, word), 0u) << row << ":" << word;
                EXPECT_EQ(cipher.DecryptKey(row, word), 0u) << row << ":" << word;
            }
    }
}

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
                EXPECT_EQ(ToHex(Encrypt(cipher, plain)), ToHex(PeerBlock(aesKey, plain)));
                EXPECT_EQ(ToHex(Decrypt(cipher, plain)), ToHex(PeerBlockDecrypt(aesKey, plain)));
            }
        }
    }
}

INSTANTIATE_ON_EACH_AES_PATH(RijndaelBlocks);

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
