#include "MLCsha1.h"
#include "TestBytes.h"
#include "VectorFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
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
    hash.FeedText(message);
    hash.Finish(digest.data());
    return digest;
}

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
        std::uint8_t zero[64] = {};
        return BitCountHigh == 0 && BitCountLow == 0 && BlockFill == 0
            && std::memcmp(DigestState, zero, sizeof DigestState) == 0
            && std::memcmp(MessageBlock, zero, sizeof MessageBlock) == 0;
    }
};

TEST(Sha1, FipsExamples)
{
    for (const VectorRecord& record : ReadVectorFile("sha1.vec")) {
        const Bytes piece = Hex(record.at("Message"));
        const std::size_t repeat = record.contains("Repeat") ? std::stoul(record.at("Repeat")) : 1;
        std::string message;
        message.reserve(piece.size() * repeat);
        for (std::size_t i = 0; i < repeat; ++i)
            message += AsText(piece);
        EXPECT_EQ(OurDigest(message), FromHex(record.at("Digest").c_str())) << record.at("Message");
    }
}

TEST(Sha1, MisuseRaisesHashNotInitializedAndChangesNothing)
{
    TMLC_sha1 hash;
    std::uint8_t digest[20] = {};
    const auto expectRefused = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EMLC_hash& e) {
            EXPECT_STREQ(e.what(), "Hash not initialized");
        }
    };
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

    const std::unique_ptr<TMLC_hash> asBase(TMLC_sha1::Class.Create(nullptr));
    EXPECT_EQ(asBase->ClassId(), 2);
    EXPECT_EQ(asBase->HashSize(), 160);
    EXPECT_TRUE(asBase->RunSelfTest());
}

} // namespace
