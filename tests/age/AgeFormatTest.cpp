// SPDX-License-Identifier: BSD-2-Clause
// The age format's own parts: HKDF against RFC 5869, the streams against
// themselves in any split, the armour as written, the telling apart of the
// formats, and each fault of a small text refused for what it is.
#include "AgeFaultText.h"
#include "AgeHeader.h"
#include "AgePrimitives.h"
#include "AgeTestSupport.h"
#include "EncryptedTextKind.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Checks the age code against fixed answers and against itself: key derivation with known vectors
// written in hex, streams fed in pieces, the armour's layout, format detection, and tables of
// damaged texts. The damage tests share one pattern: alter a copy of an intact text, feed it to a
// new decrypting stream through DecryptInPieces, then compare the kind of outcome and a part of
// its message. Their offsets rest on the exact layout of header and armour, so a change there
// moves them. FromHex reads two digits at a time; an odd last digit is dropped, and an empty
// string gives no bytes.
std::vector<std::uint8_t> FromHex(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

TEST(AgeHkdf, MatchesRfc5869)
{
    struct Case {
        const char* Ikm;
        const char* Salt;
        const char* Info;
        const char* Okm;
    };
    // The outputs are 42, 82 and 42 bytes long. SHA-256 yields 32 bytes a round, so they take two,
    // three and two rounds with the last one cut short (82 = 32 + 32 + 18). The third case has an
    // empty salt and info.
    const Case cases[] = {
        { "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865" },
        { "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435"
          "363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
            "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f9091929394"
            "9"
            "5969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
            "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4"
            "e5e6"
            "e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
            "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c"
            "2f0"
            "9b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87" },
        { "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8" },
    };
    for (const Case& c : cases) {
        // Held in a variable because the call below gets only a pointer into it and a length.
        const auto info = FromHex(c.Info);
        const auto okm = FromHex(c.Okm);
        // No length is passed to HkdfSha256 apart from this buffer's own, so it must have the
        // expected size before the call.
        std::vector<std::uint8_t> out(okm.size());
        HkdfSha256(FromHex(c.Ikm), FromHex(c.Salt), { reinterpret_cast<const char*>(info.data()), info.size() }, out);
        EXPECT_EQ(out, okm) << c.Okm;
    }
}

// Sizes around the chunk's edges, with every piece size on both sides.
TEST(AgeStreams, AnySplitGivesTheWholeText)
{
    constexpr std::size_t Chunk = AgeChunkSize;
    for (const std::size_t size : { std::size_t { 0 }, std::size_t { 1 }, Chunk - 1, Chunk, Chunk + 1, 3 * Chunk }) {
        const std::string plain = RandomBytes(size);
        // The first piece size takes each text in one call. 4099 does not divide a chunk, so
        // pieces straddle its edge: with 65537 bytes the 16th piece starts at 61485 and runs past
        // 65536. The same size then cuts the armoured text for decryption. Only 47 with the
        // three-chunk text is skipped.
        for (const std::size_t piece : { std::size_t { 1 } << 20, Chunk, std::size_t { 4099 }, std::size_t { 47 } }) {
            if (piece < 4000 && size > 2 * Chunk)
                continue; // byte-sized pieces over the big text add time, not cases
            TAgeEncryptStream encrypt("pass", TAgeOutput::Armored, "\n", TestWorkFactor);
            std::string text;
            // Size 0 makes no Write call at all, so Finish alone has to produce a text that opens.
            // substr shortens the last piece to what is left.
            for (std::size_t at = 0; at < size; at += piece)
                encrypt.Write(std::string_view(plain).substr(at, piece), text);
            encrypt.Finish(text);

            TAgeDecryptStream decrypt("pass");
            const TAgeOutcome outcome = DecryptInPieces(decrypt, text, piece);
            EXPECT_EQ(outcome.Expect, "success") << size << " in pieces of " << piece << ": " << outcome.Message;
            // Compared inside EXPECT_TRUE so that a mismatch does not print up to 196608 binary
            // bytes twice.
            EXPECT_TRUE(outcome.Plain == plain) << size << " in pieces of " << piece;
        }
    }
}

TEST(AgeStreams, ChunksAreSealedAsTheFormatSays)
{
    // 64 KiB and one byte: a full chunk and a one-byte last chunk, after a
    // header of one stanza and the 16-byte nonce.
    TAgeEncryptStream encrypt("pass", TAgeOutput::Binary, "\n", TestWorkFactor);
    std::string binary;
    encrypt.Write(RandomBytes(AgeChunkSize + 1), binary);
    encrypt.Finish(binary);
    const auto header = ParseAgeHeader(binary);
    // Stops the test here, since the header is dereferenced below; the stanza count is asserted
    // for the same reason before Stanzas[0] is read.
    ASSERT_TRUE(header);
    // Each chunk grows by a 16-byte tag, so after header and nonce come 65536 + 16 bytes, then 1 +
    // 16 for the last chunk.
    EXPECT_EQ(binary.size(), header->Size + AgePayloadNonceSize + AgeSealedChunkSize + 1 + 16);
    ASSERT_EQ(header->Stanzas.size(), 1U);
    EXPECT_EQ(header->Stanzas[0].Arguments[0], "scrypt");
    // The work factor stands in the stanza as decimal text, after the salt in Arguments[1]. It has
    // to follow TestWorkFactor.
    EXPECT_EQ(header->Stanzas[0].Arguments[2], "10");
    // The wrapped file key: 16 bytes of key and a 16-byte tag.
    EXPECT_EQ(header->Stanzas[0].Body.size(), 32U);

    // Fresh salt, file key and nonce each time: nothing repeats between two texts.
    TAgeEncryptStream again("pass", TAgeOutput::Binary, "\n", TestWorkFactor);
    std::string second;
    // RandomBytes gives the same bytes for the same size, so both texts hold the same plaintext
    // under the same password, and any difference comes from the encryption.
    again.Write(RandomBytes(AgeChunkSize + 1), second);
    again.Finish(second);
    // The version line with its line break is 22 bytes. The 40 after it hold "-> scrypt ", the 22
    // characters of the salt, the work factor and the first 4 characters of the wrapped key.
    EXPECT_NE(binary.substr(22, 40), second.substr(22, 40));
    // The last chunk is only 17 bytes sealed, so these 100 also take in the end of the first
    // chunk.
    EXPECT_NE(binary.substr(binary.size() - 100), second.substr(second.size() - 100));
}

TEST(AgeArmor, LinesOf64ColumnsWithTheChosenBreak)
{
    for (const std::string_view lineBreak : { std::string_view("\n"), std::string_view("\r\n") }) {
        const std::string text = AgeEncryptText("pass", RandomBytes(1000), lineBreak, TestWorkFactor);
        std::vector<std::string> lines;
        std::size_t at = 0;
        // Cuts the text at each break and leaves at just behind the last one. Anything after that
        // break would not become a line, which is why at is compared with the text's size next.
        for (std::size_t end; (end = text.find(lineBreak, at)) != std::string::npos; at = end + lineBreak.size())
            lines.push_back(text.substr(at, end - at));
        EXPECT_EQ(at, text.size()) << "ends with a line break";
        // Begin line, two lines of Base64 and end line at the least, so that front, back and
        // size() - 2 below name different lines.
        ASSERT_GE(lines.size(), 4U);
        EXPECT_EQ(lines.front(), "-----BEGIN AGE ENCRYPTED FILE-----");
        EXPECT_EQ(lines.back(), "-----END AGE ENCRYPTED FILE-----");
        // Leaves out the last Base64 line and the end line. The 1000 bytes become 1182 with
        // header, nonce and tag, or 1576 characters: 24 full lines and one of 40.
        for (std::size_t i = 1; i + 2 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), 64U) << i;
        EXPECT_LE(lines[lines.size() - 2].size(), 64U);
        // With LF no CR may occur anywhere; with CR LF no two LFs may follow each other.
        EXPECT_EQ(text.find(lineBreak == "\n" ? "\r" : "\n\n"), std::string::npos);
        EXPECT_EQ(AgeDecryptText("pass", text), RandomBytes(1000));
    }
}

TEST(EncryptedTextKind, TellsTheFormatsApart)
{
    using K = TEncryptedTextKind;
    const std::string armored = AgeEncryptText("p", "x", "\n", TestWorkFactor);
    struct Case {
        std::string Start;
        bool Whole;
        // Empty means that the start seen so far does not settle the kind and more text is needed.
        std::optional<K> Kind;
    };
    // Whole settles the doubtful starts: a begin line cut short is undecided while more may come,
    // but Classic once nothing follows. White space may come before armour, while before the
    // binary version line it makes the text Classic.
    const Case cases[] = {
        { "q83vEjRWeJA=", true, K::Classic },
        { "  \r\n\tq83vEjRW", false, K::Classic },
        { "", true, K::Classic },
        { "  \r\n", false, std::nullopt }, // white space only, so far
        { armored, true, K::AgeArmored },
        { "\r\n\r\n  " + armored, true, K::AgeArmored }, // leading blank lines and spaces
        { "-----BEGIN AGE ENCRYPTED FILE-----\r\nYWdl", false, K::AgeArmored },
        { "-----BEGIN AGE ENC", false, std::nullopt },
        { "-----BEGIN AGE ENC", true, K::Classic }, // the classic check then refuses its "-"
        { "age-encryption.org/v1\n-> scrypt", false, K::AgeBinary },
        { "age-encrypt", false, std::nullopt },
        { " age-encryption.org/v1\n", true, K::Classic }, // binary starts at the first byte
        { "-not base64", true, K::Classic },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectEncryptedText(c.Start, c.Whole), c.Kind) << c.Start;

    // Caught by hand because the message is checked too: it must quote the label from the begin
    // line. The failure is reached only when nothing is thrown.
    try {
        DetectEncryptedText("\n-----BEGIN PGP MESSAGE-----\n\nhQEMA", true);
        ADD_FAILURE() << "an OpenPGP block was taken";
    } catch (const EForeignText& error) {
        EXPECT_STREQ(error.what(),
            "this is an armoured \"PGP MESSAGE\" block of another program, not a text that Marrowleaf or age "
            "encrypted");
    }
    // The label is still cut short, so the answer stays undecided, although the text already
    // differs from an age begin line.
    EXPECT_EQ(DetectEncryptedText("-----BEGIN PGP MESS", false), std::nullopt);
}

// Text is encrypted once for the suite and shared by its tests, so each damage goes to a copy.
class AgeFaults : public TAgeFaultFixture<::testing::Test> { };

TEST_F(AgeFaults, EachDamageIsRefusedForWhatItIs)
{
    // The header comes first in the text, so these searches meet its lines before any payload
    // byte. With this header the stanza starts at 22, its body at 58 and the MAC line at 102.
    const std::size_t stanzaLine = Text.find("-> ");
    const std::size_t bodyLine = Text.find('\n', stanzaLine) + 1;
    const std::size_t macLine = Text.find("--- ");
    // Both lines of the stanza with their line breaks, so that it can be doubled or exchanged and
    // the header's lines stay whole.
    const std::string stanza = Text.substr(stanzaLine, macLine - stanzaLine);
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Damage;
        TAgeFault Fault;
        const char* Message;
    };
    // A changed salt or wrapped key makes the unwrapping fail, which looks just like a wrong
    // password; the MAC is checked with a key from the unwrapped file key, so its fault shows only
    // after that. A changed nonce gives another payload key, so chunk 1 fails. The last chunk is
    // 116 bytes sealed, so 50 from the end lies inside it. An added chunk fills chunk 3 up with
    // foreign bytes and leaves 116 more behind it, so it no longer counts as the last.
    const Case cases[] = {
        { "version line", Flip(3), TAgeFault::Header, "damaged age header: it does not start with" },
        { "salt", Change(stanzaLine + 12), TAgeFault::WrongPassword, "wrong password" },
        { "wrapped file key", Change(bodyLine + 5), TAgeFault::WrongPassword, "wrong password" },
        { "MAC", Change(macLine + 10), TAgeFault::HeaderMac, "damaged age header: its MAC does not match" },
        { "nonce", Flip(HeaderSize + 3), TAgeFault::Payload, "chunk 1 fails" },
        { "first chunk", Flip(ChunkAt(0) + 9), TAgeFault::Payload, "chunk 1 fails" },
        { "second chunk's tag", Flip(ChunkAt(2) - 1), TAgeFault::Payload, "chunk 2 fails" },
        { "last chunk", Flip(Text.size() - 50), TAgeFault::Payload, "last chunk 3 fails" },
        { "last chunk dropped", [](std::string& t) { t.resize(ChunkAt(2)); }, TAgeFault::Payload,
            "ends after chunk 2, which is not the last" },
        { "last byte dropped", [](std::string& t) { t.pop_back(); }, TAgeFault::Payload, "last chunk 3 fails" },
        { "chunk added", [](std::string& t) { t += t.substr(ChunkAt(1), AgeSealedChunkSize); }, TAgeFault::Payload,
            "chunk 3 fails" },
        { "byte added", [](std::string& t) { t += 'x'; }, TAgeFault::Payload, "last chunk 3 fails" },
        { "work factor 23", Replace(" 10\n", " 23\n"), TAgeFault::WorkFactor,
            "the age text's work factor 23 is above 22" },
        { "two stanzas", Replace(stanza, stanza + stanza), TAgeFault::Header,
            "its password stanza is not its only stanza" },
        { "another stanza", Replace(stanza, stanza + "-> X25519 abc\nYWJj\n"), TAgeFault::Header,
            "its password stanza is not its only stanza" },
        { "only a key's stanza", Replace(stanza, "-> X25519 abc\nYWJj\n"), TAgeFault::Unsupported,
            "encrypted to a key (X25519), not with a password" },
        { "version 2", Replace("org/v1", "org/v2"), TAgeFault::Header, "its version is not v1" },
    };
    for (const Case& c : cases) {
        std::string damaged = Text;
        c.Damage(damaged);
        TAgeDecryptStream stream("pass");
        const TAgeOutcome outcome = DecryptInPieces(stream, damaged, 65536);
        EXPECT_EQ(outcome.Expect, OutcomeName(c.Fault)) << c.Name << ": " << outcome.Message;
        EXPECT_NE(outcome.Message.find(c.Message), std::string::npos) << c.Name << ": " << outcome.Message;
    }

    // The undamaged text with a password that differs only in case gives the same message as a
    // damaged salt.
    TAgeDecryptStream wrong("Pass");
    EXPECT_EQ(DecryptInPieces(wrong, Text, 65536).Message, "wrong password");
}

// The armour's tolerances, and what it refuses, on a text of ours.
TEST(AgeArmor, ToleratesWhiteSpaceAndLineBreaksOnly)
{
    // With header, nonce and tag 300 bytes become 482, two more than a multiple of three, so the
    // Base64 ends in one "=". The case with the last character taken off needs that padding.
    const std::string plain = RandomBytes(300);
    const std::string text = AgeEncryptText("pass", plain, "\n", TestWorkFactor);
    const std::string crlf = AgeEncryptText("pass", plain, "\r\n", TestWorkFactor);
    // Offsets of the first two Base64 lines: 35, after the begin line of 34 characters and its
    // break, and 100, after 64 more and a break.
    const std::size_t secondLine = text.find('\n') + 1;
    const std::size_t thirdLine = text.find('\n', secondLine) + 1;
    const std::size_t endLine = text.find("-----END");
    struct Case {
        const char* Name;
        std::string Text;
        const char* Refusal; // none: opens
    };
    // Cutting at thirdLine - 5 takes the break and four characters, which leaves 60: whole Base64
    // groups, so only the line after it is at fault. The space makes a line of 65. Cutting at
    // endLine - 2 takes the break and the "=".
    const Case cases[] = {
        { "as written", text, nullptr },
        { "CR LF", crlf, nullptr },
        { "blank lines and spaces around", "\n \t\r\n" + crlf + "\r\n\r\n  \n", nullptr },
        { "no last line break", text.substr(0, text.size() - 1), nullptr },
        { "text before", "Here it is:\n" + text, "text before the begin line (line 1)" },
        { "text after", text + "-- \nsignature\n", "text after the end line" },
        { "a short line in the middle", text.substr(0, thirdLine - 5) + "\n" + text.substr(thirdLine),
            "a line follows the short last line" },
        { "a blank line inside", text.substr(0, thirdLine) + "\n" + text.substr(thirdLine), "an empty line (line 3)" },
        { "a space at a line's end", text.substr(0, thirdLine - 1) + " " + text.substr(thirdLine - 1),
            "a line longer than 64 characters" },
        { "last character taken off", text.substr(0, endLine - 2) + "\n" + text.substr(endLine),
            "the last line is not padded" },
        { "no end line", text.substr(0, endLine), "no end line" },
    };
    for (const Case& c : cases) {
        TAgeDecryptStream stream("pass");
        // Pieces of 13 split every full line, and the begin line is spread over three of them, so
        // the checks must carry their state from one piece to the next.
        const TAgeOutcome outcome = DecryptInPieces(stream, c.Text, 13);
        if (!c.Refusal) {
            EXPECT_EQ(outcome.Expect, "success") << c.Name << ": " << outcome.Message;
            EXPECT_TRUE(outcome.Plain == plain) << c.Name;
        } else {
            // The kind is the same for all refusals here; only the message tells them apart.
            EXPECT_EQ(outcome.Expect, "armor failure") << c.Name;
            EXPECT_NE(outcome.Message.find(c.Refusal), std::string::npos) << c.Name << ": " << outcome.Message;
        }
    }
}

} // namespace
