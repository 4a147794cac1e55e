// SPDX-License-Identifier: BSD-2-Clause
// Replacing a file whole or not at all, on its own: what is on the disk after
// a commit or an abandon, for new and old files, links, long names and a
// folder that takes no new file; what the new file keeps of the old one; and
// the clean-up a signal handler does.
#include "FileReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TKind = TTemporaryFileKind;

class FileReplacement : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "marrowleaf-replacement-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override
    {
        fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FFolder);
    }

    std::string Path(const std::string& name) const { return (FFolder / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ostringstream bytes;
        bytes << std::ifstream(Path(name), std::ios::binary).rdbuf();
        return bytes.str();
    }
    // The folder's names, sorted: the temporary file shows here when left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes "new" through a replacement of name, then commits it or gives it up.
    void Replace(const std::string& name, TKind kind, bool commit) const
    {
        TFileReplacement file(Path(name), kind);
        ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
        if (commit)
            file.Commit();
    }

    fs::path FFolder;
};

TEST_F(FileReplacement, CommitReplacesAbandonLeavesAsItWas)
{
    struct Case {
        std::string Name;
        std::function<void()> Setup;
        std::string Path; // replaced
        std::string Read; // where the contents show
        std::string Abandoned; // its contents after an abandon ("-": none there); a commit writes "new"
    };
    const std::string long240(240, 'n');
    const std::string long250(250, 'n');
    const std::string long255(255, 'n');
    // 127 + 64 two-byte characters: the temporary name's cut would fall inside one.
    std::string accented(127, 'e');
    for (int i = 0; i < 64; ++i)
        accented += "\xC3\xA9";
    const std::vector<Case> cases = {
        { "an old file", [&] { Write("out", "old"); }, "out", "out", "old" },
        { "a new file", [] {}, "out", "out", "-" },
        { "a link to an old file",
            [&] {
                Write("target", "old");
                fs::create_symlink("target", Path("out"));
            },
            "out", "target", "old" },
        { "a link to nothing yet", [&] { fs::create_symlink("target", Path("out")); }, "out", "target", "-" },
        { "240 bytes", [&] { Write(long240, "old"); }, long240, long240, "old" },
        { "250 bytes", [&] { Write(long250, "old"); }, long250, long250, "old" },
        { "255 bytes", [&] { Write(long255, "old"); }, long255, long255, "old" },
        { "255 bytes, new", [] {}, long255, long255, "-" },
        { "255 bytes, the cut inside a character", [&] { Write(accented, "old"); }, accented, accented, "old" },
    };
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
                    EXPECT_FALSE(fs::exists(Path(c.Read)));
                else
                    EXPECT_EQ(Read(c.Read), expected);
                EXPECT_EQ(Entries(), entries);
                EXPECT_EQ(fs::is_symlink(Path(c.Path)), c.Read != c.Path);
                for (const auto& name : Entries())
                    fs::remove(Path(name));
            }
        }
    }
}

// The new file takes the old one's mode and its user attributes; a new name
// gets the mode any new file gets, 0666 less the umask.
TEST_F(FileReplacement, KeepsModeAndAttributes)
{
    Write("old", "old");
    fs::permissions(Path("old"), fs::perms(0640));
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
// written, and says which step failed: the window then writes in place.
TEST_F(FileReplacement, ReadOnlyFolderRefusesAtTheStart)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a folder whatever its mode";
    Write("out", "old");
    fs::permissions(FFolder, fs::perms(0555));
    try {
        TFileReplacement file(Path("out"));
        ADD_FAILURE() << "a replacement was made in a read-only folder";
    } catch (const EFileReplacement& error) {
        EXPECT_EQ(error.Step(), EFileReplacement::TStep::CreateBeside);
        EXPECT_EQ(error.Error(), EACCES);
    }
    EXPECT_EQ(Read("out"), "old");
    EXPECT_EQ(Entries(), std::vector<std::string> { "out" });
}

// What a signal handler calls before the program ends: the named new file
// goes, the old file stays.
TEST_F(FileReplacement, SignalCleanUpRemovesTheNewFile)
{
    Write("out", "old");
    TFileReplacement file(Path("out"), TKind::Named);
    EXPECT_EQ(Entries().size(), 2u);
    RemoveUnfinishedReplacement();
    EXPECT_EQ(Entries(), std::vector<std::string> { "out" });
    EXPECT_EQ(Read("out"), "old");
}

} // namespace
