// SPDX-License-Identifier: BSD-2-Clause
// Every vector of the CCTV age suite. Password texts are opened with their
// passphrase and must end exactly as the vector expects, releasing exactly
// the bytes whose SHA-256 it gives. Texts to a key must be refused as
// unsupported; the layers they share with password texts (armour, header,
// MAC, STREAM) are then checked by opening them with the vector's file key.
#include "AgeTestSupport.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct TVector {
    std::string Name;
    std::multimap<std::string, std::string> Fields;
    std::string Text;

    std::string Field(const std::string& key) const
    {
        const auto found = Fields.find(key);
        return found == Fields.end() ? std::string() : found->second;
    }
};

std::string Inflate(const std::string& compressed)
{
    z_stream stream {};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    int status = Z_OK;
    while (status == Z_OK) {
        char buffer[65536];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

constexpr const char* VectorFolder = MARROWLEAF_TEST_DATA_DIR "/cctv-age";

TVector ReadVector(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string all = contents.str();
    TVector vector { path.filename().string(), {}, {} };
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            break;
        const std::size_t colon = line.find(": ");
        vector.Fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    vector.Text = all.substr(at);
    if (vector.Field("compressed") == "zlib")
        vector.Text = Inflate(vector.Text);
    return vector;
}

// The names only: each test reads its own vector, so that a process that
// runs one test does not read them all.
std::vector<std::string> AllVectorNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VectorFolder)) {
        const std::string name = entry.path().filename().string();
        if (name != "LICENSE" && name != "README")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char Hex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += Hex[byte >> 4];
        hex += Hex[byte & 15];
    }
    return hex;
}

// Opens any header with a known file key: what a working identity of another type would do.
class TKnownFileKey final : public TAgeIdentity {
public:
    explicit TKnownFileKey(const std::string& hex)
    {
        for (std::size_t i = 0; i < FKey.size(); ++i)
            FKey.Bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    void Unwrap(const std::vector<TAgeStanza>&, TAgeFileKey& fileKey) override { fileKey.Bytes = FKey.Bytes; }

private:
    TAgeFileKey FKey;
};

// A piece size that is no divisor of any size in the format.
constexpr std::size_t PieceSize = 997;

void ExpectReleased(const TVector& vector, const TAgeOutcome& outcome)
{
    if (outcome.Expect == "success" || outcome.Expect == "payload failure")
        EXPECT_EQ(Sha256Hex(outcome.Plain), vector.Field("payload")) << vector.Name;
    else
        EXPECT_EQ(outcome.Plain, "") << vector.Name;
}

// A stanza of type "Scrypt" is not a password stanza: the text is then to a
// key of an unknown type, which is no match for a password either.
const std::map<std::string, std::string> OurWords = { { "scrypt_uppercase", "unsupported" } };
// A missing end line is found at the text's end, after the header's stanzas
// were looked at.
const std::map<std::string, std::string> OurWordsWithoutTheKey = { { "armor_no_end_line", "unsupported" } };

class AgeVectors : public ::testing::TestWithParam<std::string> { };

TEST_P(AgeVectors, EndAsTheVectorExpects)
{
    const TVector vector = ReadVector(std::filesystem::path(VectorFolder) / GetParam());
    const std::string expect = vector.Field("expect");
    const std::string passphrase = vector.Field("passphrase");
    if (vector.Fields.count("passphrase") > 0) {
        TAgeDecryptStream stream(passphrase);
        const TAgeOutcome outcome = DecryptInPieces(stream, vector.Text, PieceSize);
        EXPECT_EQ(outcome.Expect, OurWords.contains(vector.Name) ? OurWords.at(vector.Name) : expect)
            << vector.Name << ": " << outcome.Message;
        ExpectReleased(vector, outcome);
        return;
    }

    // Each vector named for a key type tests that type's own stanza; so does
    // "no match", a key that does not fit.
    const bool keyTypeOnly
        = vector.Name.starts_with("x25519") || vector.Name.starts_with("hybrid") || expect == "no match";
    const bool failsBeforeRecipients = !keyTypeOnly && (expect == "armor failure" || expect == "header failure");
    TAgeDecryptStream withPassword("password");
    const TAgeOutcome refused = DecryptInPieces(withPassword, vector.Text, PieceSize);
    // A key type's stanza may also break a rule of every stanza (a body that
    // is not canonical Base64), refused before its type is looked at.
    if (keyTypeOnly && expect == "header failure" && refused.Expect == expect)
        EXPECT_NE(refused.Message.find("a stanza's"), std::string::npos) << refused.Message;
    else if (OurWordsWithoutTheKey.contains(vector.Name))
        EXPECT_EQ(refused.Expect, OurWordsWithoutTheKey.at(vector.Name));
    else
        EXPECT_EQ(refused.Expect, failsBeforeRecipients ? expect : "unsupported")
            << vector.Name << ": " << refused.Message;
    EXPECT_EQ(refused.Plain, "");
    if (refused.Expect == "unsupported") {
        EXPECT_NE(refused.Message.find("not with a password"), std::string::npos) << refused.Message;
    }

    if (keyTypeOnly && expect != "success")
        return;
    TAgeDecryptStream withFileKey(std::make_unique<TKnownFileKey>(vector.Field("file key")));
    const TAgeOutcome opened = DecryptInPieces(withFileKey, vector.Text, PieceSize);
    EXPECT_EQ(opened.Expect, expect) << vector.Name << ": " << opened.Message;
    ExpectReleased(vector, opened);
}

INSTANTIATE_TEST_SUITE_P(Cctv, AgeVectors, ::testing::ValuesIn(AllVectorNames()),
    [](const ::testing::TestParamInfo<std::string>& name) { return name.param; });

} // namespace
