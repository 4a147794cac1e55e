// The encrypted text format against OpenSSL, and the edge cases of the
// one-call commands.
#include "PasswordCommands.h"
#include "PasswordStream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// AES-192 in CFB-8 keyed with SHA-1(password) and four zero bytes, the chain
// starting from the encryption of the zero block, in standard Base64.
std::string OpenSslEncrypted(const std::string& password, const std::string& text)
{
    unsigned char key[24] = {};
    SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);

    unsigned char iv[16] = {};
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_192_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, iv, &length, iv, 16);

    std::vector<unsigned char> cipher(text.size() + 16);
    EVP_EncryptInit_ex(context, EVP_aes_192_cfb8(), nullptr, key, iv);
    EVP_EncryptUpdate(context, cipher.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    EVP_CIPHER_CTX_free(context);

    std::string base64(4 * ((text.size() + 2) / 3) + 1, '\0');
    base64.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), cipher.data(), length)));
    return base64;
}

std::string HighBytes()
{
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

std::string MiB()
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 167 + (i >> 9));
    return bytes;
}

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
    const std::vector<std::string> texts
        = { "", "A", "Fourteen bytes", "Line one\r\nline two\r\n", "zero\0inside"s, HighBytes(), MiB() };
    for (const auto& password : passwords) {
        for (const auto& text : texts) {
            SCOPED_TRACE("password of " + std::to_string(password.size()) + " bytes, text of "
                + std::to_string(text.size()) + " bytes");
            const std::string expected = OpenSslEncrypted(password, text);
            EXPECT_EQ(EncryptWithPassword(password, text), expected);
            EXPECT_EQ(StreamEncrypted(password, text), expected);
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
        TPasswordDecryptStream stream("pw");
        std::string plain;
        stream.Write(variant, plain);
        EXPECT_EQ(plain, text) << variant;
    }
}

} // namespace
