// SPDX-License-Identifier: BSD-2-Clause
// The encrypted text format against OpenSSL, and the edge cases of the
// one-call commands.
#include "ClassicDecryption.h"
#include "OpenSslReference.h"
#include "PasswordCommands.h"
#include "PasswordStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Checks the password text format from two sides. Each password and text pair is encrypted by the
// one-call command and by the stream, and both must equal what OpenSSL gives; that reference is
// then decrypted. The later tests encrypt a text twice over, and scatter white space through an
// encrypted line that the command and the classic stage must both still read.
std::string HighBytes()
{
    std::string bytes;
    // The counter is an int because an unsigned char could not pass 0xFF and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

std::string MiB()
{
    std::string bytes(1 << 20, '\0');
    // The shift moves the pattern on by one every 512 bytes: byte 0 is 0 and byte 512 is 1, so
    // neighbouring blocks differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 167 + (i >> 9));
    return bytes;
}

class TClassicStageSink final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

std::string StreamEncrypted(const std::string& password, const std::string& text)
{
    TPasswordEncryptStream stream(password);
    std::string result;
    stream.Write(text, result);
    stream.Finish(result);
    return result;
}

TEST(PasswordFormat, EqualsAes192Cfb8OfOpenSsl)
{
    const std::vector<std::string> passwords
        = { "", "secret", "Enter password (don't use easy passwords)", "p\xE4ss w\xF6rd\x01", std::string(100, 'k') };
    // The s suffix keeps all 11 bytes of the text with the zero; a plain literal would end after
    // four.
    const std::vector<std::string> texts
        = { "", "A", "Fourteen bytes", "Line one\r\nline two\r\n", "zero\0inside"s, HighBytes(), MiB() };
    for (const auto& password : passwords) {
        for (const auto& text : texts) {
            SCOPED_TRACE("password of " + std::to_string(password.size()) + " bytes, text of "
                + std::to_string(text.size()) + " bytes");
            const std::string expected = OpenSslEncryptedText(password, text);
            EXPECT_EQ(EncryptWithPassword(password, text), expected);
            EXPECT_EQ(StreamEncrypted(password, text), expected);
            // Decrypts OpenSSL's text rather than our own, so an error shared by both directions
            // cannot cancel out.
            EXPECT_EQ(DecryptWithPassword(password, expected), text);
        }
    }
}

TEST(PasswordCommands, EncryptTwiceThenDecryptTwiceRestoresTheText)
{
    const std::string text = "Dear diary,\r\ntoday \xE9t\xE9.\r\n";
    const std::string once = EncryptWithPassword("pw", text);
    const std::string twice = EncryptWithPassword("pw", once);
    EXPECT_EQ(DecryptWithPassword("pw", twice), once);
    EXPECT_EQ(DecryptWithPassword("pw", DecryptWithPassword("pw", twice)), text);
}

// Line breaks a mail program, an editor or the user put behind or into an
// encrypted line are dropped, whatever their number and place.
TEST(PasswordCommands, WhiteSpaceInOrBehindTheTextIsIgnored)
{
    const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
    const std::string line = EncryptWithPassword("pw", text);
    std::string wrapped;
    // Seven is no multiple of four, so breaks after 7, 14, 21 and 28 characters fall at every
    // offset within a group of four.
    for (std::size_t i = 0; i < line.size(); i += 7)
        wrapped += line.substr(i, 7) + "\r\n";
    const std::vector<std::string> variants = {
        line + "\n",
        line + "\r\n",
        line + "\r\n\r\n",
        line + "\n\n\n\n\n",
        line.substr(0, 10) + "\n" + line.substr(10),
        line.substr(0, 5) + "\r\n" + line.substr(5, 30) + " \t\v\f" + line.substr(35) + "\r\n\r\n",
        "  \n" + line,
        wrapped,
    };
    for (const auto& variant : variants) {
        EXPECT_EQ(DecryptWithPassword("pw", variant), text) << variant;
        // Declared before the stage that writes to it, so it is destroyed after it.
        TClassicStageSink plain;
        const auto stage = MakeClassicStage("pw", plain);
        stage->Write(variant);
        stage->Finish();
        EXPECT_EQ(plain.Bytes, text) << variant;
    }
}

} // namespace
