// SPDX-License-Identifier: BSD-2-Clause
// The one road of decryption: each kind of text, whole or a byte at a time,
// reaches its format's stage and gives the same bytes.
#include "TextDecryption.h"
#include "AgeStreams.h"
#include "PasswordCommands.h"

#include <gtest/gtest.h>

namespace {

constexpr int TestWorkFactor = 10;

class TCollect final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

TEST(TextDecryption, EachKindReachesItsStageInAnySplit)
{
    using K = TEncryptedTextKind;
    const std::string plain = "first line\r\nsecond";
    TAgeEncryptStream binaryStream("pw", TAgeOutput::Binary, "\n", TestWorkFactor);
    std::string binary;
    binaryStream.Write(plain, binary);
    binaryStream.Finish(binary);
    const std::string classic = EncryptWithPassword("pw", plain);
    struct Case {
        const char* Name;
        std::string Text;
        K Kind;
    };
    const Case cases[] = {
        { "classic line", classic, K::Classic },
        { "classic line after blank lines", "\r\n  \t\r\n" + classic + "\r\n", K::Classic },
        { "armoured age", AgeEncryptText("pw", plain, "\n", TestWorkFactor), K::AgeArmored },
        { "armoured age, CR LF, blank lines around",
            "\r\n  " + AgeEncryptText("pw", plain, "\r\n", TestWorkFactor) + "\r\n\r\n", K::AgeArmored },
        { "binary age", binary, K::AgeBinary },
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : { c.Text.size() + 1, std::size_t { 1 } }) {
            TCollect sink;
            TTextDecryption decryption("pw", sink);
            for (std::size_t at = 0; at < c.Text.size(); at += piece)
                decryption.Write(std::string_view(c.Text).substr(at, piece));
            decryption.Finish();
            EXPECT_EQ(decryption.Kind(), c.Kind) << c.Name;
            EXPECT_EQ(sink.Bytes, plain) << c.Name << " in pieces of " << piece;
        }
    }
    // The window's one call gives the classic line exactly what it always did, garbage included.
    EXPECT_EQ(DecryptText("wrong", classic).Plain, DecryptWithPassword("wrong", classic));
    EXPECT_EQ(DecryptText("pw", "").Plain, "");
}

TEST(TextDecryption, RefusesAnotherProgramsArmour)
{
    EXPECT_THROW(
        DecryptText("pw", "\n  -----BEGIN PGP MESSAGE-----\n\nhQEMA\n-----END PGP MESSAGE-----\n"), EForeignText);
}

} // namespace
