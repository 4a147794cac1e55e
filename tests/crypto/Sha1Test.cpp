// SPDX-License-Identifier: BSD-2-Clause
#include "MLCcpu.h"
#include "MLCsha1.h"
#include "TestBytes.h"
#include "VectorFile.h"

#include <gtest/gtest.h>
#ifdef MARROWLEAF_OPENSSL_REFERENCE
#include <openssl/evp.h>
#include <openssl/sha.h>
#endif

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Digest = std::array<std::uint8_t, 20>;

// Checks TMLC_sha1 against recorded digests and, where MARROWLEAF_OPENSSL_REFERENCE is defined,
// against OpenSSL on the same bytes. The parameterized suite hands its path to SelectSha1Path
// before Start, so the portable steps are tested even on a processor that has the SHA extensions;
// the plain tests at the end take the hash as constructed. A digest comes from Start, then feeds
// of any sizes, then Finish. Finish ends that cycle, and the hash refuses further calls until the
// next Start, which the misuse and field tests rely on.
Digest OurDigest(const std::string& message, TMLC_sha1path path = BestSha1Path())
{
    TMLC_sha1 hash;
    SelectSha1Path(hash, path);
    Digest digest {};
    hash.Start();
    hash.FeedText(message);
    hash.Finish(digest.data());
    return digest;
}

#ifdef MARROWLEAF_OPENSSL_REFERENCE
Digest OpenSslDigest(const std::string& message)
{
    Digest digest {};
    SHA1(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data());
    return digest;
}
#endif

// Needs at least 40 hex digits, since it reads two at each step without looking for the end. The
// two-character string keeps std::stoi to one byte: "a9" gives 0xA9.
Digest FromHex(const char* hex)
{
    Digest digest {};
    for (std::size_t i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return digest;
}

// Exposes the fields for the checks of what a finished digest leaves behind.
struct Sha1Fields : TMLC_sha1 {
    bool AllZero() const
    {
        // memcmp reads as many bytes as the field has, so this buffer must be no smaller than the
        // larger of the two arrays.
        std::uint8_t zero[64] = {};
        return BitCountHigh == 0 && BitCountLow == 0 && BlockFill == 0
            && std::memcmp(DigestState, zero, sizeof DigestState) == 0
            && std::memcmp(MessageBlock, zero, sizeof MessageBlock) == 0;
    }
};

// The digests on each path the processor has: the portable steps and the SHA
// extensions.
class Sha1OnEachPath : public ::testing::TestWithParam<TMLC_sha1path> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the SHA instructions are not
        // reached on a processor without them.
        if (!Sha1PathPresent(GetParam()))
            GTEST_SKIP() << Sha1PathName(GetParam()) << " is not on this processor";
    }
    // Hides the free function inside the test bodies, which would otherwise take its default path
    // and ignore the parameter. The leading :: keeps it from calling itself.
    Digest OurDigest(const std::string& message) const { return ::OurDigest(message, GetParam()); }
};

TEST_P(Sha1OnEachPath, FipsExamples)
{
    for (const VectorRecord& record : ReadVectorFile("sha1.vec")) {
        const Bytes piece = Hex(record.at("Message"));
        // A record without Repeat is hashed once.
        const std::size_t repeat = record.contains("Repeat") ? std::stoul(record.at("Repeat")) : 1;
        std::string message;
        message.reserve(piece.size() * repeat);
        for (std::size_t i = 0; i < repeat; ++i)
            message += AsText(piece);
        EXPECT_EQ(OurDigest(message), FromHex(record.at("Digest").c_str())) << record.at("Message");
    }
}

#ifdef MARROWLEAF_OPENSSL_REFERENCE
TEST_P(Sha1OnEachPath, BlockBoundaryLengthsAgreeWithOpenSsl)
{
    // Padding adds at least 9 bytes, a 0x80 and the 8-byte bit count. So 55 bytes still fit one
    // 64-byte block and 56 need a second; 119 fill two and 120 need a third.
    for (std::size_t length : { 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 127u, 128u }) {
        std::string message(length, '\0');
        // 7 is odd, so up to 256 bytes in a row all differ, and a lost or misplaced byte shows in
        // the digest.
        for (std::size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 7 + 1);
        EXPECT_EQ(OurDigest(message), OpenSslDigest(message)) << "length " << length;
    }
}

TEST_P(Sha1OnEachPath, PiecesOfAnySizeGiveTheOneShotDigest)
{
    // The fixed seed makes a failing round repeatable by its number.
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string message(random() % 1400, '\0');
        for (auto& c : message)
            c = static_cast<char>(random());
        TMLC_sha1 hash;
        SelectSha1Path(hash, GetParam());
        hash.Start();
        std::size_t offset = 0;
        while (offset < message.size()) {
            // Pieces run from 0 to 299 bytes, cut to what is left: at offset 900 of 1000, a draw
            // of 250 feeds 100. A draw of 0 leaves the offset alone and the loop draws again.
            const std::size_t piece = std::min<std::size_t>(random() % 300, message.size() - offset);
            hash.Feed(message.data() + offset, static_cast<std::uint32_t>(piece)); // 0-byte pieces too
            offset += piece;
        }
        Digest digest {};
        hash.Finish(digest.data());
        ASSERT_EQ(digest, OpenSslDigest(message)) << "round " << round;
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Paths, Sha1OnEachPath, ::testing::Values(TMLC_sha1path::Portable, TMLC_sha1path::ShaNi),
    [](const auto& path) { return std::string(path.param == TMLC_sha1path::ShaNi ? "ShaNi" : "Portable"); });

#ifdef MARROWLEAF_OPENSSL_REFERENCE
// 512 MiB is 2^32 bits: the count carries into its high half.
TEST(Sha1, BitCountCarriesPastTwoToThe32Bits)
{
    std::vector<std::uint8_t> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    EVP_MD_CTX* reference = EVP_MD_CTX_new();
    ASSERT_TRUE(EVP_DigestInit_ex(reference, EVP_sha1(), nullptr));
    TMLC_sha1 hash;
    hash.Start();
    for (int i = 0; i < 512; ++i) {
        hash.Feed(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        EVP_DigestUpdate(reference, chunk.data(), chunk.size());
    }
    // After 512 chunks of 2^20 bytes the low half has wrapped to 0. These 77 bytes add 616 bits to
    // it and leave a partial block of 13 bytes for Finish.
    hash.Feed(chunk.data(), 77);
    EVP_DigestUpdate(reference, chunk.data(), 77);
    Digest ours {}, theirs {};
    hash.Finish(ours.data());
    EVP_DigestFinal_ex(reference, theirs.data(), nullptr);
    EVP_MD_CTX_free(reference);
    EXPECT_EQ(ours, theirs);
}
#endif

TEST(Sha1, MisuseRaisesHashNotInitializedAndChangesNothing)
{
    TMLC_sha1 hash;
    std::uint8_t digest[20] = {};
    // Catches EMLC_hash alone, so an error of another type also fails the test.
    const auto expectRefused = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EMLC_hash& e) {
            EXPECT_STREQ(e.what(), "Hash not initialized");
        }
    };
    // An empty feed is refused as well: the state is checked even when there is nothing to hash.
    expectRefused([&] { hash.Feed("x", 0); });
    expectRefused([&] { hash.Finish(digest); });
    hash.Start();
    hash.FeedText("abc");
    hash.Finish(digest);
    expectRefused([&] { hash.Finish(digest); });
    expectRefused([&] { hash.FeedText("abc"); });
    EXPECT_EQ(digest[0], 0xA9); // untouched by the refused Finish
}

TEST(Sha1, FinishLeavesEveryFieldZeroAndStartDiscards)
{
    Sha1Fields hash;
    hash.Start();
    hash.FeedText("something to forget");
    // If this second Start kept anything of the earlier text, the digest below would not be that
    // of "abc".
    hash.Start();
    hash.FeedText("abc");
    Digest digest {};
    hash.Finish(digest.data());
    EXPECT_EQ(digest, FromHex("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_FALSE(hash.IsInitialized());
    EXPECT_TRUE(hash.AllZero());
}

TEST(Sha1, ClassIdentityWithoutAnInstance)
{
    EXPECT_EQ(TMLC_sha1::Class.ClassId(), 2);
    EXPECT_EQ(TMLC_sha1::Class.ClassAlgorithm(), "SHA1");
    EXPECT_EQ(TMLC_sha1::Class.ClassHashSize(), 160);
    EXPECT_TRUE(TMLC_sha1::Class.RunSelfTest());

    // The caller owns what Create returns.
    const std::unique_ptr<TMLC_hash> asBase(TMLC_sha1::Class.Create(nullptr));
    EXPECT_EQ(asBase->ClassId(), 2);
    EXPECT_EQ(asBase->HashSize(), 160);
    EXPECT_TRUE(asBase->RunSelfTest());
}

} // namespace
