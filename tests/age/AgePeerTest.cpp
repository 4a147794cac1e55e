// SPDX-License-Identifier: BSD-2-Clause
// Our age texts against Debian's age program, both ways, on texts around
// the chunk's edges and bytes of every kind.
#include "AgeProgram.h"
#include "AgeStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

std::string RandomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(static_cast<std::mt19937::result_type>(size));
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

struct TPeerCase {
    const char* Name;
    std::string Plain;
};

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

void PrintTo(const TPeerCase& peerCase, std::ostream* out)
{
    *out << peerCase.Name;
}

class AgePeer : public ::testing::TestWithParam<TPeerCase> {
protected:
    void SetUp() override
    {
        FFolder = std::filesystem::temp_directory_path() / ("marrowleaf-age-peer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    std::string Path(const char* name) const { return (FFolder / name).string(); }
    void Write(const char* name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const char* name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

private:
    std::filesystem::path FFolder;
};

constexpr const char* Password = "correct horse \xc3\xa9 battery";

TEST_P(AgePeer, AgeOpensOurs)
{
    const std::string& plain = GetParam().Plain;
    Write("text.age", AgeEncryptText(Password, plain));
    const TAgeRun run = RunAgeProgram({ "-d", "-o", Path("plain"), Path("text.age") }, Password);
    ASSERT_EQ(run.Status, 0) << run.Shown;
    EXPECT_TRUE(Read("plain") == plain);
}

TEST_P(AgePeer, WeOpenAges)
{
    const std::string& plain = GetParam().Plain;
    Write("plain", plain);
    const TAgeRun run = RunAgeProgram({ "-p", "-a", "-o", Path("text.age"), Path("plain") }, Password);
    ASSERT_EQ(run.Status, 0) << run.Shown;
    const std::string text = Read("text.age");
    ASSERT_TRUE(text.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\n")) << text.substr(0, 100);
    EXPECT_TRUE(AgeDecryptText(Password, text) == plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgePeer, ::testing::ValuesIn(PeerCases),
    [](const ::testing::TestParamInfo<TPeerCase>& peerCase) { return std::string(peerCase.param.Name); });

} // namespace
