// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli against Debian's age program, both ways, on texts around
// the chunk's edges and bytes of every kind; and each damage to an age text
// refused by marrowleaf-cli with the output file left as it was.
#include "AgeFaultText.h"
#include "AgeProgram.h"
#include "AgeStreams.h"
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Runs the command-line program as a user would, in a folder of test files, and judges it by exit
// status, messages and the files it leaves. One suite takes each plaintext through both
// directions: one program encrypts, the other decrypts, and the bytes must match. The other suite
// damages a shared binary age text and looks at what decrypting does to the output. The password
// file has to be written before the program is run.
struct TPeerCase {
    const char* Name;
    std::string Plain;
};

// The sizes lie around the chunk of 65536 bytes. The last text holds a zero byte, so its length of
// 18 is given; without it the string would end after 13 bytes. The names become parts of test
// names, so they must be unique and made of letters and digits.
const TPeerCase PeerCases[] = {
    { "Empty", "" },
    { "OneByte", "x" },
    { "ChunkLessOne", RandomBytes(65535) },
    { "Chunk", RandomBytes(65536) },
    { "ChunkAndOne", RandomBytes(65537) },
    { "OneMebibyte", RandomBytes(1 << 20) },
    { "CrLfText", "first line\r\nsecond line\r\n\r\nlast, without a break" },
    { "InvalidUtf8", std::string("\xff\xfe\xc3\x28\xa0\xa1\xe2\x82\xf0\x28\x8c\xbc\x80\0tail", 18) },
};

// GoogleTest finds this by the argument's type and shows a case by its name instead of dumping the
// struct's bytes.
void PrintTo(const TPeerCase& peerCase, std::ostream* out)
{
    *out << peerCase.Name;
}

// The two escaped bytes are one UTF-8 letter, so both programs must take the password as the same
// bytes. The space after them also ends the escape.
constexpr const char* Password = "correct horse \xc3\xa9 battery";

class AgePeer : public CliTest, public ::testing::WithParamInterface<TPeerCase> {
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so it has to be called here, and before the
        // first file is written.
        CliTest::SetUp();
        WriteFile("password", Password);
    }
};

TEST_P(AgePeer, AgeOpensOurs)
{
    const std::string& plain = GetParam().Plain;
    WriteFile("plain", plain);
    const Result ours = Shell("\"$CLI\" encrypt --format age --password-file password -o text.age plain");
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    const std::string text = ReadFile("text.age");
    ASSERT_TRUE(text.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\n")) << text.substr(0, 100);
    // The plaintext's own CR LF cannot show here, as it is inside the Base64; a CR could only come
    // from the armour's line breaks.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const TAgeRun run = RunAgeProgram({ "-d", "-o", Path("opened"), Path("text.age") }, Password);
    ASSERT_EQ(run.Status, 0) << run.Shown;
    // A plain bool, so that a mismatch does not print a mebibyte of bytes.
    EXPECT_TRUE(ReadFile("opened") == plain);
}

TEST_P(AgePeer, WeOpenAges)
{
    const std::string& plain = GetParam().Plain;
    WriteFile("plain", plain);
    const TAgeRun run = RunAgeProgram({ "-p", "-a", "-o", Path("text.age"), Path("plain") }, Password);
    ASSERT_EQ(run.Status, 0) << run.Shown;
    // No format is named: decrypt has to recognise the age text by itself, and to use the work
    // factor that age wrote into it.
    const Result ours = Shell("\"$CLI\" decrypt --password-file password -o opened text.age");
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_TRUE(ReadFile("opened") == plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgePeer, ::testing::ValuesIn(PeerCases),
    [](const ::testing::TestParamInfo<TPeerCase>& peerCase) { return std::string(peerCase.param.Name); });

// One damage to each part of a small text, given to decrypt -o over a file
// that must stay as it was.
class AgeCliFaults : public TAgeFaultFixture<CliTest> { };

TEST_F(AgeCliFaults, EachDamageLeavesTheOutputAsItWas)
{
    const std::size_t stanzaLine = Text.find("-> ");
    const std::size_t macLine = Text.find("--- ");
    const std::string stanza = Text.substr(stanzaLine, macLine - stanzaLine);
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Damage;
        const char* Message;
    };
    // Flip turns the ">" of the stanza line into ":", so the header no longer parses. The last
    // three cases replace the whole text rather than damage it, two of them with armour.
    const Case cases[] = {
        { "header", Flip(stanzaLine + 1), "damaged age header" },
        { "MAC", Change(macLine + 10), "damaged age header: its MAC does not match" },
        { "first chunk", Flip(ChunkAt(0) + 9), "chunk 1 fails authentication" },
        { "second chunk", Flip(ChunkAt(1) + 9), "chunk 2 fails authentication" },
        { "last chunk", Flip(Text.size() - 50), "last chunk 3 fails authentication" },
        { "last chunk dropped", [](std::string& t) { t.resize(ChunkAt(2)); },
            "ends after chunk 2, which is not the last" },
        { "chunk added", [](std::string& t) { t += t.substr(ChunkAt(1), AgeSealedChunkSize); }, "chunk 3 fails" },
        { "work factor 23", Replace(" 10\n", " 23\n"), "the age text's work factor 23 is above 22" },
        { "two stanzas", Replace(stanza, stanza + stanza), "its password stanza is not its only stanza" },
        { "wrong password", [](std::string& t) { t = AgeEncryptText("other", "x", "\n", TestWorkFactor); },
            "wrong password" },
        { "armoured, damaged", [](std::string& t) { t = AgeEncryptText("pass", "x", "\n", TestWorkFactor) + "x\n"; },
            "text after the end line" },
        { "another program's armour", [](std::string& t) { t = "-----BEGIN PGP MESSAGE-----\n\nhQEMA\n"; },
            "armoured \"PGP MESSAGE\" block of another program" },
    };
    // The password that the fixture encrypted Text with.
    WriteFile("password", "pass");
    for (const Case& c : cases) {
        std::string damaged = Text;
        c.Damage(damaged);
        WriteFile("text.age", damaged);
        // Written anew for each case, so that one case's output cannot hide what the next one
        // does.
        WriteFile("out", "as it was\n");
        const Result run = Shell("\"$CLI\" decrypt --password-file password -o out text.age");
        EXPECT_EQ(run.Status, 1) << c.Name;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_EQ(ReadFile("out"), "as it was\n") << c.Name;
        // The password, text.age and out; a temporary file left behind would be a fourth.
        EXPECT_EQ(FolderEntries().size(), 3U) << c.Name << ": nothing left beside out";
    }
}

// To standard output the chunks found intact go out, and the failure comes at the end.
TEST_F(AgeCliFaults, ToStandardOutputOnlyIntactChunksGoOut)
{
    std::string damaged = Text;
    // Inside the last chunk, which is 116 bytes sealed; the two chunks before it stay intact.
    damaged[Text.size() - 50] = static_cast<char>(damaged[Text.size() - 50] ^ 1);
    WriteFile("text.age", damaged);
    WriteFile("password", "pass");
    const Result run = Shell("\"$CLI\" decrypt --password-file password text.age");
    EXPECT_EQ(run.Status, 1);
    // Exactly the first 131072 bytes: nothing of the 100 in the damaged chunk may appear.
    EXPECT_TRUE(run.Out == RandomBytes(2 * AgeChunkSize + 100).substr(0, 2 * AgeChunkSize));
    EXPECT_EQ(run.Err,
        "marrowleaf-cli: damaged age text: its last chunk 3 fails authentication (it was changed, or "
        "chunks are missing)\n");
}

TEST_F(AgeCliFaults, FormatIsForEncryptOnly)
{
    // This test writes no input file, so the refusal has to come from the arguments. Status 2
    // marks that, as against 1 for a text that fails to open.
    const Result run = Shell("\"$CLI\" decrypt --format age text.age");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--format is for encrypt"), std::string::npos) << run.Err;
    EXPECT_EQ(Shell("\"$CLI\" encrypt --format rot13 plain").Status, 2);
}

} // namespace
