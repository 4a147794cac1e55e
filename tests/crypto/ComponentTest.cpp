// SPDX-License-Identifier: BSD-2-Clause
#include "MLCcore.h"
#include "MLCsha1.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A cipher whose key work is only counted: enough to watch what the bases do.
class CountingCipher : public TMLC_cipher {
public:
    static const TMLC_cipherkind Class;
    using TMLC_cipher::TMLC_cipher;
    ~CountingCipher() override
    {
        // This runs here because a virtual call made from a base destructor no longer reaches this
        // override, so the count would miss it. A cipher that holds no key is skipped and adds
        // nothing to the count.
        if (Initialized)
            Wipe();
    }
    const TMLC_cipherkind& ClassType() const noexcept override { return Class; }
    void SetKey(const void* key, std::uint32_t size, const void* initialVector) override
    {
        TMLC_cipher::SetKey(key, size, initialVector);
        // Reached only once the base has accepted the size, since a refusal throws first. Only
        // whole bytes are kept: 160 bits give 20 characters, 4 bits give none.
        LastKey.assign(static_cast<const char*>(key), size / 8);
    }
    void Wipe() override
    {
        ++*WipeCount;
        TMLC_cipher::Wipe();
    }
    std::string LastKey;
    // Points at the cipher's own counter until a test redirects it to one that outlives the
    // cipher, which lets a wipe during destruction be read afterwards.
    int* WipeCount = &OwnWipeCount;
    int OwnWipeCount = 0;
};
const TMLC_cipherkind CountingCipher::Class { 77, "Counting", 256, [] { return true; } };

// A hash of an odd digest size, so the key size check fails behind it.
class OddHash : public TMLC_hash {
public:
    static const TMLC_hashkind Class;
    using TMLC_hash::TMLC_hash;
    const TMLC_hashkind& ClassType() const noexcept override { return Class; }
};
// 162 is below the 256-bit maximum of CountingCipher but leaves a remainder of 2 when divided by
// 4, while the sizes KeySizeCheck expects to be accepted are all multiples of 4.
const TMLC_hashkind OddHash::Class { 78, "Odd", 162, [] { return false; }, &CreateHashInstance<OddHash> };

TEST(Component, OwnerDestroysWhatItOwnsAndAnEarlierFreeLeavesItsList)
{
    auto owner = std::make_unique<TComponent>();
    int wipes = 0;
    // The owner deletes both ciphers, so the test holds plain pointers and must not delete this
    // one itself.
    auto* kept = new CountingCipher(owner.get());
    auto* freedEarly = new CountingCipher(owner.get());
    // Redirected before SetKey, so the final count of 1 also shows that keying a fresh cipher
    // wipes nothing.
    kept->WipeCount = &wipes;
    kept->SetKey("0123456789abcdef", 128, nullptr);
    ASSERT_EQ(owner->ComponentCount(), 2u);
    delete freedEarly;
    EXPECT_EQ(owner->ComponentCount(), 1u);
    EXPECT_EQ(owner->Components(0), kept);
    owner.reset();
    EXPECT_EQ(wipes, 1); // the keyed one was wiped once as it went
}

TEST(Component, IdentityPropertiesIgnoreWritesAndStoreTheirValues)
{
    TMLC_sha1 sha1;
    EXPECT_EQ(WriteComponentProperties(sha1), "Id = 2\nAlgorithm = 'SHA1'\nHashSize = 160\n");
    ReadComponentProperties(sha1, "Id = 5\nAlgorithm = 'MD5'\nHashSize = 128\nName = 'x'\n");
    sha1.SetId(5);
    sha1.SetHashSize(1);
    sha1.SetAlgorithm("MD5");
    EXPECT_EQ(sha1.Id(), 2);
    EXPECT_EQ(sha1.Algorithm(), "SHA1");
    EXPECT_EQ(sha1.HashSize(), 160);

    CountingCipher cipher;
    cipher.SetMaxKeySize(8);
    ReadComponentProperties(cipher, "MaxKeySize = 8\nId = 1");
    EXPECT_EQ(WriteComponentProperties(cipher), "Id = 77\nAlgorithm = 'Counting'\nMaxKeySize = 256\n");
}

TEST(Component, BasesStandForNoAlgorithm)
{
    EXPECT_EQ(TMLC_cipher::Class.ClassId(), -1);
    EXPECT_EQ(TMLC_cipher::Class.ClassAlgorithm(), "");
    EXPECT_EQ(TMLC_cipher::Class.ClassMaxKeySize(), -1);
    EXPECT_FALSE(TMLC_cipher::Class.RunSelfTest());
    EXPECT_EQ(TMLC_hash::Class.ClassHashSize(), -1);
    EXPECT_EQ(TMLC_blockcipher::Class.ClassBlockSize(), -1);
    // Through the base type, ClassId and RunSelfTest have to go by the ClassType override, whereas
    // the static Class named above belongs to the base itself.
    const std::unique_ptr<TMLC_cipher> asBase = std::make_unique<CountingCipher>();
    EXPECT_EQ(asBase->ClassId(), 77);
    EXPECT_TRUE(asBase->RunSelfTest());
}

TEST(Component, KeySizeCheck)
{
    CountingCipher cipher;
    // 32 characters and the terminator: exactly enough for the largest accepted size, 256 bits.
    const char key[33] = "0123456789abcdef0123456789abcdef";
    // 2 is too small a step, 257 and 260 exceed the maximum, and 260 does so although it is a
    // multiple of 4.
    for (std::uint32_t size : { 0u, 2u, 257u, 260u, 0xFFFFFFFFu }) {
        EXPECT_EQ(MessageOf<EMLC_cipher>([&] { cipher.SetKey(key, size, nullptr); }), "Invalid key size") << size;
        EXPECT_FALSE(cipher.IsInitialized());
    }
    // 4 bits hold no whole byte, yet they still count as a key.
    for (std::uint32_t size : { 4u, 128u, 160u, 192u, 256u }) {
        cipher.SetKey(key, size, nullptr);
        EXPECT_TRUE(cipher.IsInitialized()) << size;
    }
    // A refused size still wipes the key that was there.
    const int wipesBefore = cipher.OwnWipeCount;
    EXPECT_EQ(MessageOf<EMLC_cipher>([&] { cipher.SetKey(key, 3, nullptr); }), "Invalid key size");
    EXPECT_EQ(cipher.OwnWipeCount, wipesBefore + 1);
    EXPECT_FALSE(cipher.IsInitialized());
}

TEST(Component, SetKeyFromPasswordKeysWithTheDigest)
{
    CountingCipher cipher;
    // An empty password is still hashed, so the key is the SHA-1 digest of the empty message, 160
    // bits long.
    cipher.SetKeyFromPassword("", TMLC_sha1::Class);
    EXPECT_TRUE(cipher.IsInitialized());
    EXPECT_EQ(cipher.LastKey,
        std::string("\xda\x39\xa3\xee\x5e\x6b\x4b\x0d\x32\x55\xbf\xef\x95\x60\x18\x90"
                    "\xaf\xd8\x07\x09",
            20));
}

TEST(Component, SetKeyFromPasswordReportsEveryFailureAsTheDigestError)
{
    CountingCipher cipher;
    // Keyed first, so that the uninitialized state checked below shows the failed call dropped an
    // existing key.
    cipher.SetKeyFromPassword("first", TMLC_sha1::Class);
    // A direct SetKey with a bad size reports "Invalid key size"; here the caller sees the digest
    // message instead.
    EXPECT_EQ(MessageOf<EMLC_cipher>([&] { cipher.SetKeyFromPassword("pw", OddHash::Class); }),
        "Unable to allocate sufficient memory for hash digest");
    EXPECT_FALSE(cipher.IsInitialized());
    EXPECT_EQ(cipher.ComponentCount(), 0u); // the hash it made is gone
}

TEST(Component, BaseTextRouteOfEmptyTexts)
{
    CountingCipher cipher;
    // The cipher has no key at this point, so empty texts must pass through without needing one.
    EXPECT_EQ(cipher.EncryptText(""), "");
    EXPECT_EQ(cipher.DecryptText(""), "");
}

} // namespace
