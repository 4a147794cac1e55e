// SPDX-License-Identifier: BSD-2-Clause
#include "Base64DecodeModel.h"
#include "MLCbase64.h"
#include "MLCcpu.h"

#include <gtest/gtest.h>
#ifdef MARROWLEAF_OPENSSL_REFERENCE
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Gives upper-case hex pairs with one space between them, the form the `hex` column of the decode
// table is written in: the bytes 0F F0 00 become "0F F0 00", and an empty string stays empty.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Taken as unsigned: where char is signed, a byte such as 0xFF would be negative, and `c >> 4`
    // would index in front of the digits.
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

struct EncodeCase {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesTheStandardForms)
{
    const EncodeCase cases[] = { { "", "" }, { "A", "QQ==" }, { "AB", "QUI=" }, { "ABC", "QUJD" },
        { "ABCD", "QUJDRA==" }, { "ABCDE", "QUJDREU=" }, { "ABCDEF", "QUJDREVG" } };
    for (const auto& c : cases)
        EXPECT_EQ(Base64EncodeText(c.bytes), c.text) << c.bytes;

    // A size of zero or less is answered with 0 and no write, so the four marks, room for one
    // whole group, must survive both calls.
    char untouched[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ(Base64EncodeBlock("A", untouched, 0), 0);
    EXPECT_EQ(Base64EncodeBlock("A", untouched, -5), 0);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

struct DecodeCase {
    std::string text;
    std::string hex;
};

TEST(Base64, DecodesByTheLenientRules)
{
    const std::string crlf = "\r\n";
    // Only whole groups of four count, and a foreign character leaves its cell as the previous
    // group set it. In "QUJD\r\nQUJD" the second group is "\r\nQU": its first two cells keep 16
    // and 20, Q and U give 16 and 20, so 41 44 14 comes out and the last "JD" is dropped. A pad
    // counts as all bits set, so "A=AA" gives 0F F0 00; a pad in the third place cuts the output
    // to one byte, one in the fourth alone to two.
    const DecodeCase cases[] = {
        { "", "" },
        { "Q", "" },
        { "QQ", "" },
        { "QUI", "" },
        { "QUJD", "41 42 43" },
        { "QUJDRA", "41 42 43" },
        { "QUJD\n", "41 42 43" },
        { "QUJD" + crlf, "41 42 43" },
        { "QUJDRA==" + crlf, "41 42 43 44" },
        { "QUJDRA==" + crlf + crlf, "41 42 43 44 44" },
        { "QUJDREVG" + crlf + crlf, "41 42 43 44 45 46 44 45 46" },
        { "QUJDREVG" + crlf + crlf + crlf + crlf, "41 42 43 44 45 46 44 45 46 44 45 46" },
        { "QUJDREU=" + crlf + crlf, "41 42 43 44 45 44 45" },
        { "====", "FF" },
        { "A===", "0F" },
        { "AA==", "00" },
        { "AAA=", "00 00" },
        { "AA=A", "00" },
        { "A=AA", "0F F0 00" },
        { "=AAA", "FC 00 00" },
        { "==AA", "FF F0 00" },
        { "QQ==QUJD", "41 41 42 43" },
        { "QUJDREU=QQ==", "41 42 43 44 45 41" },
        { "QUJD!!!!", "41 42 43 41 42 43" },
        { "QUJDRA!=", "41 42 43 44 02" },
        { "QUJD" + crlf + "QUJD", "41 42 43 41 44 14" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Base64DecodeText(c.text)), c.hex) << '"' << c.text << '"';
        // The model is held to the same table, because the random tests below take its answer as
        // the expected one.
        EXPECT_EQ(Hex(Base64DecodeModel(c.text)), c.hex) << "model disagrees with the rule for " << c.text;
    }
}

TEST(Base64, DecodeBlockWritesOnlyWhatItReturns)
{
    // The fill value shows where writing stopped: "QQ==" yields one byte, so out[1] must still be
    // EE. A size of 3 makes no whole group and a negative size none at all; both return 0.
    std::vector<unsigned char> out(6, 0xEE);
    EXPECT_EQ(Base64DecodeBlock("QQ==", out.data(), 4), 1);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(Base64DecodeBlock("QUJD", out.data(), 3), 0);
    EXPECT_EQ(Base64DecodeBlock("QUJD", out.data(), -1), 0);
    EXPECT_EQ(out[0], 0x41);
}

#ifdef MARROWLEAF_OPENSSL_REFERENCE
TEST(Base64, EncodingAgreesWithOpenSslAndRoundTrips)
{
    // A fixed seed gives the same bytes in every run, so a failing size can be run again.
    std::mt19937 random(7);
    for (std::size_t size = 0; size < 300; ++size) {
        std::string bytes(size, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        // One character more than the text needs, because EVP_EncodeBlock also writes a
        // terminating zero; the resize below cuts it off again.
        std::string expected(Base64EncodedLength(size) + 1, '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(size));
        expected.resize(static_cast<std::size_t>(length));
        const std::string text = Base64EncodeText(bytes);
        ASSERT_EQ(text, expected) << "size " << size;
        ASSERT_EQ(Base64DecodeText(text), bytes) << "size " << size;
    }
}
#endif

// Texts mixing alphabet, pads and foreign bytes, decoded at once, group by
// group in random splits, and by the plain model: all three must agree, and
// nothing may be read or written out of bounds (the sanitizer build checks).
TEST(Base64, AnyTextDecodesAsTheModelSaysInAnySplit)
{
    std::mt19937 random(11);
    const std::string pool = "QUJDREVGabcxyz0189+/====\r\n !-_\x80\xff";
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 63, so most texts end in an incomplete group, which must add
        // nothing to the output.
        const std::size_t size = random() % 64;
        std::string text(size, '\0');
        for (auto& ch : text)
            ch = random() % 4 == 0 ? static_cast<char>(random()) : pool[random() % pool.size()];

        const std::string expected = Base64DecodeModel(text);
        ASSERT_EQ(Base64DecodeText(text), expected) << round;

        // Sized for the whole groups and no more, so that a write beyond them leaves the buffer:
        // 63 characters make 15 groups and 45 bytes.
        std::vector<unsigned char> exact(text.size() / 4 * 3);
        ASSERT_EQ(Base64DecodeBlock(text.data(), exact.data(), static_cast<std::int32_t>(text.size())),
            static_cast<std::int32_t>(expected.size()));

        // One set of cells serves all pieces of a text. Fresh cells for each call would lose the
        // values that a foreign character takes over from the group before the split.
        TBase64DecodeCells cells;
        std::string pieces;
        std::size_t group = 0;
        const std::size_t groups = text.size() / 4;
        while (group < groups) {
            // The count may be 0, so calls without any group are tried as well; they must leave
            // the cells alone for the pieces to add up.
            const std::size_t count = std::min<std::size_t>(groups - group, random() % 4);
            std::vector<unsigned char> out(count * 3);
            // Can be less than count * 3, since a padded group gives one or two bytes; only that
            // many are appended.
            const std::size_t written = Base64DecodeGroups(text.data() + group * 4, count, out.data(), cells);
            pieces.append(reinterpret_cast<const char*>(out.data()), written);
            group += count;
        }
        ASSERT_EQ(pieces, expected) << round;
    }
}

class OnEachBase64Path : public ::testing::TestWithParam<TMLC_base64path> {
protected:
    void SetUp() override
    {
        if (!Base64PathPresent(GetParam()))
            GTEST_SKIP() << Base64PathName(GetParam()) << " is not on this processor";
    }
};

bool InAlphabet(char c)
{
    // The explicit length keeps the search to the 64 characters of the alphabet, so a pad counts
    // as foreign here.
    return std::string_view(Base64Alphabet, 64).find(c) != std::string_view::npos;
}

// Long runs of the alphabet, which the wide path takes 32 characters at a
// time, with every byte value once in every place of a block, and texts with
// foreign characters here and there: the model's bytes, and the run of
// alphabet characters found where it ends.
TEST_P(OnEachBase64Path, LongTextsDecodeAsTheModelSays)
{
    std::mt19937 random(5);
    std::vector<std::string> texts;
    for (int byte = 0; byte < 256; ++byte) {
        std::string text(96, '\0');
        for (auto& ch : text)
            ch = Base64Alphabet[random() % 64];
        // The byte lands in the middle one of three 32-character blocks, at its value modulo 32:
        // 200 goes to 32 + 8 = 40. Plain characters stand before and after it.
        text[32 + static_cast<std::size_t>(byte) % 32] = static_cast<char>(byte);
        texts.push_back(text);
    }
    const std::string pool = "QUJDREVGabcxyz0189+/====\r\n !-_\x80\xff";
    for (int round = 0; round < 500; ++round) {
        std::string text(random() % 400, '\0');
        for (auto& ch : text)
            ch = random() % 50 == 0 ? pool[random() % pool.size()] : Base64Alphabet[random() % 64];
        texts.push_back(text);
    }

    for (const std::string& text : texts) {
        const std::string expected = Base64DecodeModel(text);
        TBase64DecodeCells cells;
        std::string decoded(text.size() / 4 * 3, '\0');
        // The buffer has room for three bytes a group and is then cut to the count returned, so a
        // wrong count fails the comparison too.
        decoded.resize(Base64DecodeGroupsOn(GetParam(), text.data(), text.size() / 4, decoded.data(), cells));
        ASSERT_EQ(decoded, expected) << text;

        std::size_t prefix = 0;
        while (prefix < text.size() && InAlphabet(text[prefix]))
            ++prefix;
        ASSERT_EQ(Base64AlphabetPrefixOn(GetParam(), text.data(), text.size()), prefix) << text;

        // Only the leading plain groups, and the cells a later group finds.
        TBase64DecodeCells plainCells;
        std::string plain(text.size() / 4 * 3, '\0');
        // Stops before the first group that holds a foreign character or a pad: with one at index
        // 42 the prefix is 42 and 42 / 4 = 10 groups are decoded.
        const std::size_t groups
            = Base64DecodeAlphabetGroupsOn(GetParam(), text.data(), text.size() / 4, plain.data(), plainCells);
        ASSERT_EQ(groups, prefix / 4) << text;
        ASSERT_EQ(plain.substr(0, groups * 3), expected.substr(0, groups * 3)) << text;
        // Tried only when a group has been decoded and another follows. That next group may repeat
        // cells of the last plain one, so plainCells must be left as the general decoder would
        // leave them.
        if (groups != 0 && groups < text.size() / 4) {
            const std::string rest(text.substr(groups * 4, 4));
            std::string next(3, '\0');
            next.resize(Base64DecodeGroupsOn(GetParam(), rest.data(), 1, next.data(), plainCells));
            // The offset holds because each plain group gives exactly three bytes; the next one
            // may give fewer, hence its own size as the length.
            ASSERT_EQ(next, expected.substr(groups * 3, next.size())) << text;
        }
    }
}

std::string Base64PathTestName(const ::testing::TestParamInfo<TMLC_base64path>& path)
{
    return path.param == TMLC_base64path::Avx2 ? "Avx2" : "Portable";
}

// Both paths are listed on every machine; SetUp skips the one the processor lacks.
INSTANTIATE_TEST_SUITE_P(
    Base64, OnEachBase64Path, ::testing::Values(TMLC_base64path::Portable, TMLC_base64path::Avx2), Base64PathTestName);

} // namespace
