// Base64 and SHA-1 against OpenSSL on many inputs. Their known answers,
// read from tests/data, need no OpenSSL and run in every build.
#include "MLCbase64.h"
#include "MLCsha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using Digest = std::array<std::uint8_t, 20>;

Digest OurDigest(const std::string& message)
{
    TMLC_sha1 hash;
    Digest digest {};
    hash.Start();
    // Goes through FeedText, while the piecewise test below uses Feed with a pointer and a size.
    hash.FeedText(message);
    hash.Finish(digest.data());
    return digest;
}

Digest OpenSslDigest(const std::string& message)
{
    Digest digest {};
    SHA1(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data());
    return digest;
}

TEST(Base64, EncodingAgreesWithOpenSslAndRoundTrips)
{
    // A fixed seed gives the same inputs on each run, so a failing size can be reproduced.
    std::mt19937 random(7);
    // Consecutive sizes go through all remainders modulo 3, hence endings with no, two and one
    // padding characters.
    for (std::size_t size = 0; size < 300; ++size) {
        std::string bytes(size, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        // EVP_EncodeBlock also writes a terminating zero, which its return value leaves out: 4
        // bytes become 8 characters in a buffer of 9, and the resize drops the last.
        std::string expected(Base64EncodedLength(size) + 1, '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(size));
        expected.resize(static_cast<std::size_t>(length));
        const std::string text = Base64EncodeText(bytes);
        ASSERT_EQ(text, expected) << "size " << size;
        ASSERT_EQ(Base64DecodeText(text), bytes) << "size " << size;
    }
}

TEST(Sha1, BlockBoundaryLengthsAgreeWithOpenSsl)
{
    // Padding adds at least 9 bytes, a marker and the 8-byte bit count. 55 + 9 fills one 64-byte
    // block exactly, while 56 spills into a second; 119 and 120 do the same one block later.
    for (std::size_t length : { 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 127u, 128u }) {
        std::string message(length, '\0');
        // As 7 is odd, the values don't repeat within 256 bytes, so a misplaced byte shows in the
        // digest.
        for (std::size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 7 + 1);
        EXPECT_EQ(OurDigest(message), OpenSslDigest(message)) << "length " << length;
    }
}

TEST(Sha1, PiecesOfAnySizeGiveTheOneShotDigest)
{
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 699; at 0 the loop is skipped and Finish directly follows Start.
        std::string message(random() % 700, '\0');
        for (auto& c : message)
            c = static_cast<char>(random());
        TMLC_sha1 hash;
        hash.Start();
        std::size_t offset = 0;
        while (offset < message.size()) {
            // Pieces of up to 129 bytes can fill a partly used block and run on over further ones;
            // the minimum keeps the last piece inside the message.
            const std::size_t piece = std::min<std::size_t>(random() % 130, message.size() - offset);
            hash.Feed(message.data() + offset, static_cast<std::uint32_t>(piece)); // 0-byte pieces too
            offset += piece;
        }
        Digest digest {};
        hash.Finish(digest.data());
        ASSERT_EQ(digest, OpenSslDigest(message)) << "round " << round;
    }
}

// 512 MiB is 2^32 bits: the count carries into its high half.
TEST(Sha1, BitCountCarriesPastTwoToThe32Bits)
{
    std::vector<std::uint8_t> chunk(1 << 20);
    // The shifted term changes the pattern every 4096 bytes, which would otherwise repeat every
    // 256.
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    EVP_MD_CTX* reference = EVP_MD_CTX_new();
    ASSERT_TRUE(EVP_DigestInit_ex(reference, EVP_sha1(), nullptr));
    TMLC_sha1 hash;
    hash.Start();
    // Both sides take the same 1 MiB chunk in step, so the whole message is never held in memory.
    for (int i = 0; i < 512; ++i) {
        hash.Feed(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        EVP_DigestUpdate(reference, chunk.data(), chunk.size());
    }
    // 77 bytes are one full block and 13 bytes more, so the final count has 1 in its high half and
    // 616 in its low half.
    hash.Feed(chunk.data(), 77);
    EVP_DigestUpdate(reference, chunk.data(), 77);
    Digest ours {}, theirs {};
    hash.Finish(ours.data());
    EVP_DigestFinal_ex(reference, theirs.data(), nullptr);
    EVP_MD_CTX_free(reference);
    EXPECT_EQ(ours, theirs);
}

} // namespace
