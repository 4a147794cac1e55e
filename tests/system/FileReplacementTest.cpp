// SPDX-License-Identifier: BSD-2-Clause
// Replacing a file whole or not at all, on its own: what is on the disk after
// a commit or an abandon, for new and old files, links, long names and a
// folder that takes no new file; what the new file keeps of the old one; and
// the clean-up an ending signal does. The cases that hold on Windows run
// there too, under Wine.
#include "FileReplacement.h"
#include "FileDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using TKind = TTemporaryFileKind;

// A name as the replacement takes it: the system's bytes, UTF-8 on Windows.
std::string Utf8(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return { name.begin(), name.end() };
}

class FileReplacement : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        do
            FFolder = fs::temp_directory_path() / ("marrowleaf-replacement-" + std::to_string(seed()));
        while (!fs::create_directory(FFolder));
    }
    void TearDown() override
    {
        fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FFolder);
    }

    fs::path Native(const std::string& name) const
    {
        return FFolder / fs::path(std::u8string(name.begin(), name.end()));
    }
    std::string Path(const std::string& name) const { return Utf8(Native(name)); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Native(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ostringstream bytes;
        bytes << std::ifstream(Native(name), std::ios::binary).rdbuf();
        return bytes.str();
    }
    // The folder's names, sorted: the temporary file shows here when left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder))
            names.push_back(Utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes "new" through a replacement of name, then commits it or gives it up.
    void Replace(const std::string& name, TKind kind, bool commit) const
    {
        TFileReplacement file(Path(name), { .Temporary = kind });
        ASSERT_TRUE(WriteAll(file.Fd(), "new"));
        if (commit)
            file.Commit();
    }

    struct Case {
        std::string Name;
        std::function<void()> Setup;
        std::string Path; // replaced
        std::string Read; // where the contents show
        std::string Abandoned; // its contents after an abandon ("-": none there); a commit writes "new"
    };
    // Each case each way, committed and abandoned.
    void ExpectCommitReplacesAbandonLeavesAsItWas(const std::vector<Case>& cases) const
    {
        for (const Case& c : cases) {
            for (const TKind kind : { TKind::UnnamedWherePossible, TKind::Named }) {
                for (const bool commit : { true, false }) {
                    SCOPED_TRACE(c.Name + (kind == TKind::Named ? ", named" : ", unnamed")
                        + (commit ? ", committed" : ", abandoned"));
                    c.Setup();
                    // Nothing beside what was there, and the file the commit made.
                    std::vector<std::string> entries = Entries();
                    if (commit && std::find(entries.begin(), entries.end(), c.Read) == entries.end())
                        entries.push_back(c.Read);
                    std::sort(entries.begin(), entries.end());
                    Replace(c.Path, kind, commit);
                    const std::string expected = commit ? "new" : c.Abandoned;
                    if (expected == "-")
                        EXPECT_FALSE(fs::exists(Native(c.Read)));
                    else
                        EXPECT_EQ(Read(c.Read), expected);
                    EXPECT_EQ(Entries(), entries);
                    EXPECT_EQ(fs::is_symlink(Native(c.Path)), c.Read != c.Path);
                    for (const auto& name : Entries())
                        fs::remove(Native(name));
                }
            }
        }
    }

#ifndef _WIN32
    void ExpectReadOnlyFolderRefusesOrIsWrittenInPlace() const;
#endif

    fs::path FFolder;
};

TEST_F(FileReplacement, CommitReplacesAbandonLeavesAsItWas)
{
    const std::string long240(240, 'n');
    const std::string long250(250, 'n');
    const std::string long255(255, 'n');
    // 127 + 64 two-byte characters: the temporary name's cut would fall inside one.
    std::string accented(127, 'e');
    for (int i = 0; i < 64; ++i)
        accented += "\xC3\xA9";
    ExpectCommitReplacesAbandonLeavesAsItWas({
        { "an old file", [&] { Write("out", "old"); }, "out", "out", "old" },
        { "a new file", [] {}, "out", "out", "-" },
        { "240 bytes", [&] { Write(long240, "old"); }, long240, long240, "old" },
        { "250 bytes", [&] { Write(long250, "old"); }, long250, long250, "old" },
        { "255 bytes", [&] { Write(long255, "old"); }, long255, long255, "old" },
        { "255 bytes, new", [] {}, long255, long255, "-" },
        { "255 bytes, the cut inside a character", [&] { Write(accented, "old"); }, accented, accented, "old" },
    });
}

TEST_F(FileReplacement, LinkStaysALink)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no symbolic links a user makes in passing: the path as given is replaced";
#endif
    ExpectCommitReplacesAbandonLeavesAsItWas({
        { "a link to an old file",
            [&] {
                Write("target", "old");
                fs::create_symlink("target", Native("out"));
            },
            "out", "target", "old" },
        { "a link to nothing yet", [&] { fs::create_symlink("target", Native("out")); }, "out", "target", "-" },
    });
}

#ifdef _WIN32
TEST_F(FileReplacement, KeepsModeAndAttributes)
{
    GTEST_SKIP() << "Windows keeps the old file's attributes and security in its own replacing call";
}

TEST_F(FileReplacement, ReadOnlyFolder)
{
    GTEST_SKIP() << "a Windows folder's read-only attribute refuses no new file";
}

TEST_F(FileReplacement, EndingSignalRemovesTheNewFile)
{
    GTEST_SKIP() << "Windows ends a program without a signal it could handle: a named new file stays";
}
#else
// The new file takes the old one's mode and its user attributes; a new name
// gets the mode any new file gets, 0666 less the umask.
TEST_F(FileReplacement, KeepsModeAndAttributes)
{
    Write("old", "old");
    fs::permissions(Native("old"), fs::perms(0640));
    const bool attributes = ::setxattr(Path("old").c_str(), "user.origin", "scanner", 7, 0) == 0;
    Replace("old", TKind::UnnamedWherePossible, true);
    Replace("new", TKind::UnnamedWherePossible, true);
    struct stat info { };
    ASSERT_EQ(::stat(Path("old").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(::stat(Path("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
    if (!attributes)
        GTEST_SKIP() << "this file system keeps no user attributes";
    char value[16] {};
    EXPECT_EQ(::getxattr(Path("old").c_str(), "user.origin", value, sizeof value), 7);
    EXPECT_STREQ(value, "scanner");
}

// A folder that takes no new file refuses at the start, before anything is
// written, and says which step failed; asked to, the replacement writes an
// existing file in place instead, its new size reserved first.
void FileReplacement::ExpectReadOnlyFolderRefusesOrIsWrittenInPlace() const
{
    Write("out", "old contents");
    fs::permissions(FFolder, fs::perms(0555));
    try {
        TFileReplacement file(Path("out"));
        ADD_FAILURE() << "a replacement was made in a read-only folder";
    } catch (const EFileReplacement& error) {
        EXPECT_EQ(error.Step(), EFileReplacement::TStep::CreateBeside);
        EXPECT_EQ(error.Reason().value(), EACCES);
    }
    EXPECT_EQ(Read("out"), "old contents");
    EXPECT_EQ(Entries(), std::vector<std::string> { "out" });

    for (const std::string& written : { std::string("new"), std::string(100000, 'x') }) {
        TFileReplacement file(Path("out"), { .WriteInPlaceWhereNoFileBeside = true });
        file.Reserve(written.size());
        ASSERT_TRUE(WriteAll(file.Fd(), written));
        EXPECT_FALSE(file.Commit().has_value());
        EXPECT_EQ(Read("out"), written);
        EXPECT_EQ(Entries(), std::vector<std::string> { "out" });
    }
}

TEST_F(FileReplacement, ReadOnlyFolder)
{
    if (::geteuid() != 0) {
        ExpectReadOnlyFolderRefusesOrIsWrittenInPlace();
        return;
    }
    // Root writes into a folder whatever its mode: the rows run in a child
    // that has become nobody, in a folder of nobody's.
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chown(FFolder.c_str(), Nobody, Nobody), 0);
    EXPECT_EXIT(
        {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                std::_Exit(2);
            ExpectReadOnlyFolderRefusesOrIsWrittenInPlace();
            std::_Exit(HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// An ending signal removes the named new file before the program ends; the
// old file stays.
TEST_F(FileReplacement, EndingSignalRemovesTheNewFile)
{
    Write("out", "old");
    EXPECT_EXIT(
        {
            TFileReplacement file(Path("out"), { .Temporary = TKind::Named, .RemoveOnEndingSignals = true });
            if (Entries().size() == 2)
                std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Entries(), std::vector<std::string> { "out" });
    EXPECT_EQ(Read("out"), "old");
}
#endif

} // namespace
