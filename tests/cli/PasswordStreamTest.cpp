// SPDX-License-Identifier: BSD-2-Clause
// Streaming gives the one-call result for any split of the input.
#include "PasswordStream.h"
#include "PasswordCommands.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Cuts text into pieces of random sizes, empty pieces and single bytes
// included, each up to maxPiece.
std::vector<std::string_view> RandomPieces(std::string_view text, std::mt19937& random, std::size_t maxPiece)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxPiece)(random);
        size = std::min(size, text.size());
        pieces.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return pieces;
}

std::string RandomBytes(std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Characters of every kind the decoder meets: the alphabet, the pad, white
// space and characters outside the alphabet, whose cells carry over from
// the group before (and so across a piece boundary).
std::string RandomText(std::size_t size, std::mt19937& random)
{
    static constexpr char Kinds[] = "ABCXYZabcxyz0189+/=== \t\r\n\v\f!-_\x80\xFF\x1F";
    std::string text(size, '\0');
    for (char& c : text)
        c = Kinds[random() % (sizeof Kinds - 1)];
    return text;
}

TEST(PasswordStream, EncryptEqualsTheOneCallCommandForAnySplit)
{
    std::mt19937 random(20240501);
    for (const std::size_t size : { 0u, 1u, 2u, 3u, 4u, 5u, 17u, 300u, 4099u }) {
        const std::string plain = RandomBytes(size, random);
        const std::string expected = EncryptWithPassword("pw", plain);
        for (const std::size_t maxPiece : { 1u, 2u, 5u, 64u, 1000u }) {
            TPasswordEncryptStream stream("pw");
            std::string text;
            for (const auto piece : RandomPieces(plain, random, maxPiece))
                stream.Write(piece, text);
            stream.Finish(text);
            EXPECT_EQ(text, expected) << size << " bytes in pieces of up to " << maxPiece;
        }
    }
}

TEST(PasswordStream, DecryptEqualsTheOneCallCommandForAnySplit)
{
    std::mt19937 random(20240502);
    for (const std::size_t size : { 0u, 1u, 3u, 4u, 5u, 7u, 8u, 61u, 400u, 5003u }) {
        const std::string text = RandomText(size, random);
        const std::string expected = DecryptWithPassword("pw", text);
        for (const std::size_t maxPiece : { 1u, 3u, 4u, 9u, 128u, 2000u }) {
            TPasswordDecryptStream stream("pw");
            std::string plain;
            for (const auto piece : RandomPieces(text, random, maxPiece))
                stream.Write(piece, plain);
            EXPECT_EQ(plain, expected) << size << " characters in pieces of up to " << maxPiece;
        }
    }
}

// One write beyond what the stream hands to one library call.
TEST(PasswordStream, OneLargeWriteEqualsTheOneCallCommand)
{
    std::mt19937 random(20240503);
    const std::string plain = RandomBytes((std::size_t { 5 } << 19) + 1, random);
    const std::string expected = EncryptWithPassword("pw", plain);

    TPasswordEncryptStream encryptor("pw");
    std::string text;
    encryptor.Write(plain, text);
    encryptor.Finish(text);
    EXPECT_EQ(text, expected);

    TPasswordDecryptStream decryptor("pw");
    std::string back;
    decryptor.Write(text + "\r\n", back);
    EXPECT_EQ(back, plain);
}

// An encrypted text as a mail program leaves it: wrapped lines, a stray
// space, read in pieces that cross the stream's own pieces; its groups are
// decoded straight from the text between the white space.
TEST(PasswordStream, WrappedTextDecryptsInAnySplit)
{
    std::mt19937 random(20240504);
    const std::string plain = RandomBytes(200000, random);
    const std::string line = EncryptWithPassword("pw", plain);
    std::string wrapped;
    for (std::size_t at = 0; at < line.size(); at += 76) {
        wrapped += line.substr(at, 76);
        wrapped += random() % 8 == 0 ? " \r\n" : "\n";
    }
    for (const std::size_t maxPiece : { 7u, 5000u, 100000u }) {
        TPasswordDecryptStream stream("pw");
        std::string back;
        for (const auto piece : RandomPieces(wrapped, random, maxPiece))
            stream.Write(piece, back);
        EXPECT_EQ(back, plain) << "pieces of up to " << maxPiece;
    }
}

} // namespace
