// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli -o when the output cannot be written: one line on standard
// error, exit status 1, the old file byte for byte as it was, and no other
// file left behind.
#include "CliErrors.h"
#include "CliTestSupport.h"
#include "CoreDumps.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "PasswordCommands.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// OUT's replacement as marrowleaf-cli makes it.
TFileReplacementOptions AsTheProgramDoes(TTemporaryFileKind kind)
{
    return { .Temporary = kind, .RemoveOnEndingSignals = true };
}

// A small tmpfs on a folder for as long as the object lives; only root may mount.
class ScratchMount {
public:
    ScratchMount(std::string folder, const char* options)
        : FFolder(std::move(folder))
        , FOptions(options)
    {
        fs::create_directory(FFolder);
        FMounted = ::geteuid() == 0 && ::mount("marrowleaf-test", FFolder.c_str(), "tmpfs", 0, options) == 0;
    }
    ~ScratchMount()
    {
        if (FMounted)
            ::umount(FFolder.c_str());
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool IsMounted() const noexcept { return FMounted; }
    bool MakeReadOnly() const
    {
        return ::mount("marrowleaf-test", FFolder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, FOptions) == 0;
    }

private:
    std::string FFolder;
    const char* FOptions;
    bool FMounted;
};

class CliOutputFaults : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile("plain", "some text\n");
        WriteFile("pw", "pw\n");
    }

    // Every entry below the test's folder with its bytes ("/" for a folder).
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Path(""))) {
            const std::string name = fs::relative(entry.path(), Path("")).string();
            entries[name] = entry.is_directory() ? "/" : ReadFile(name);
        }
        return entries;
    }

    // Runs the script, which must fail with the message and change nothing.
    void ExpectFailureChangingNothing(const std::string& script, const std::string& message)
    {
        const auto before = Snapshot();
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 1) << script;
        EXPECT_EQ(run.Err, "marrowleaf-cli: " + message + "\n") << script;
        EXPECT_EQ(run.Out, "") << script;
        EXPECT_EQ(Snapshot(), before) << script;
    }
};

TEST_F(CliOutputFaults, TargetThatCannotBeAFile)
{
    fs::create_directory(Path("folder"));
    WriteFile("folder/inside", "inside\n");
    ExpectFailureChangingNothing(
        "$CLI encrypt --password-file pw plain -o folder", "cannot write 'folder': Is a directory");
    ExpectFailureChangingNothing(
        "$CLI encrypt --password-file pw plain -o plain/out", "cannot write 'plain/out': Not a directory");
}

TEST_F(CliOutputFaults, ReadOnlyFolder)
{
    ScratchMount mount(Path("ro"), "size=64k");
    std::string reason = "Permission denied";
    WriteFile("ro/out", "old contents\n");
    if (mount.IsMounted()) {
        // Root writes into any folder whatever its mode; a read-only mount stops it too.
        ASSERT_TRUE(mount.MakeReadOnly());
        reason = "Read-only file system";
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "running as root where tmpfs cannot be mounted: a read-only folder cannot be made";
        fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    // On a read-only mount the kernel refuses to open OUT for writing at all.
    ExpectFailureChangingNothing("$CLI encrypt --password-file pw plain -o ro/out",
        (mount.IsMounted() ? "cannot write 'ro/out': " : "cannot create a file beside 'ro/out': ") + reason);
    ExpectFailureChangingNothing(
        "$CLI encrypt --password-file pw plain -o ro/new", "cannot create a file beside 'ro/new': " + reason);
    if (!mount.IsMounted())
        fs::permissions(Path("ro"), fs::perms::owner_all);
}

TEST_F(CliOutputFaults, FullDisk)
{
    ScratchMount mount(Path("full"), "size=64k");
    if (!mount.IsMounted())
        GTEST_SKIP() << "a full disk needs a small tmpfs, which only root can mount";
    WriteFile("full/out", "old contents\n");
    WriteFile("large", std::string(256 << 10, 'x'));
    for (const std::string target : { "full/out", "full/new" })
        ExpectFailureChangingNothing("$CLI encrypt --password-file pw large -o " + target,
            "cannot write '" + target + "': No space left on device");
}

// Another program removes the output, or its folder, while the program runs.
TEST_F(CliOutputFaults, TargetRemovedWhileWriting)
{
    const std::string slowInput = "(sleep 1; cat plain) | $CLI encrypt --password-file pw -o ";
    WriteFile("out", "old contents\n");
    auto run = Shell(slowInput + "out & sleep 0.5; rm out; wait $!");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile("out"), EncryptWithPassword("pw", "some text\n") + "\n");

    fs::create_directory(Path("gone"));
    WriteFile("gone/out", "old contents\n");
    run = Shell(slowInput + "gone/out & sleep 0.5; rm -r gone; wait $!");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("marrowleaf-cli: cannot ")) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("'gone/out': No such file or directory\n")) << run.Err;
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" }));
}

// The final rename fails when OUT became a folder that is not empty meanwhile:
// the new file goes, whether it had a name all along or only got one for the
// rename, and the folder is left alone.
TEST_F(CliOutputFaults, FailedFinalRenameLeavesNoTemporary)
{
    using TKind = TTemporaryFileKind;
    for (const auto kind : { TKind::UnnamedWherePossible, TKind::Named }) {
        WriteFile("out", "old contents\n");
        {
            TFileReplacement file(Path("out"), AsTheProgramDoes(kind));
            ASSERT_TRUE(WriteAll(file.Fd(), "new contents\n"));
            // Only the named way shows a file before the rename.
            EXPECT_EQ(FolderEntries().size(), kind == TKind::Named ? 4u : 3u);
            fs::remove(Path("out"));
            fs::create_directory(Path("out"));
            WriteFile("out/inside", "inside\n");
            try {
                file.Commit();
                ADD_FAILURE() << "the rename over a folder succeeded";
            } catch (const EFileReplacement& error) {
                EXPECT_EQ(
                    ReplacementFailure(error, Path("out")), "cannot replace '" + Path("out") + "': Is a directory");
            }
        }
        EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" }));
        EXPECT_EQ(ReadFile("out/inside"), "inside\n");
        fs::remove_all(Path("out"));
    }

    // The program itself, on the way it takes here.
    WriteFile("out", "old contents\n");
    const auto run = Shell("(sleep 1; cat plain) | $CLI encrypt --password-file pw -o out & "
                           "sleep 0.5; rm out; mkdir out; echo inside > out/inside; wait $!");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "marrowleaf-cli: cannot replace 'out': Is a directory\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" }));
    EXPECT_EQ(ReadFile("out/inside"), "inside\n");
}

// The new file keeps the old one's mode whatever the umask, and as root its
// owner and group too; a new OUT gets 0666 less the umask.
TEST_F(CliOutputFaults, ReplacedFileKeepsOwnerGroupAndMode)
{
    struct Case {
        mode_t Mode; // of the existing OUT; none when 0
        const char* Umask;
        mode_t Expected;
    };
    const Case cases[] = {
        { 0664, "022", 0664 },
        { 0640, "077", 0640 },
        { 0606, "022", 0606 },
        { 0, "022", 0644 },
        { 0, "027", 0640 },
    };
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        fs::remove(Path("out"));
        if (c.Mode != 0) {
            WriteFile("out", "old contents\n");
            ASSERT_EQ(::chmod(Path("out").c_str(), c.Mode), 0);
            if (root) {
                ASSERT_EQ(::chown(Path("out").c_str(), 65534, 65534), 0);
            }
        }
        const auto run = Shell(std::string("umask ") + c.Umask + "; $CLI encrypt --password-file pw plain -o out");
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        struct stat after { };
        ASSERT_EQ(::stat(Path("out").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.Expected) << std::oct << c.Mode << " umask " << c.Umask;
        if (root && c.Mode != 0) {
            EXPECT_EQ(after.st_uid, 65534u);
            EXPECT_EQ(after.st_gid, 65534u);
        }
    }
}

// Until its contents are complete, nobody but its owner may open the new
// file, whichever way it is made and whatever mode it is to have.
TEST_F(CliOutputFaults, NewFileIsTheOwnersAloneUntilCommitted)
{
    using TKind = TTemporaryFileKind;
    for (const auto kind : { TKind::UnnamedWherePossible, TKind::Named }) {
        for (const bool existing : { true, false }) {
            fs::remove(Path("out"));
            if (existing) {
                WriteFile("out", "old contents\n");
                ASSERT_EQ(::chmod(Path("out").c_str(), 0664), 0);
            }
            TFileReplacement file(Path("out"), AsTheProgramDoes(kind));
            struct stat during { };
            ASSERT_EQ(::fstat(file.Fd(), &during), 0);
            EXPECT_EQ(during.st_mode & 0777, 0600u) << existing;
            ASSERT_TRUE(WriteAll(file.Fd(), "new contents\n"));
            EXPECT_FALSE(file.Commit().has_value()); // nothing to warn of
            struct stat after { };
            ASSERT_EQ(::stat(Path("out").c_str(), &after), 0);
            if (existing) {
                EXPECT_EQ(after.st_mode & 0777, 0664u);
            }
        }
    }
}

// The new file keeps the old one's access control list and extended
// attributes: with an access list the mode's group bits are its mask, and
// the owning group's own entry would otherwise become what the mask allows.
// A list the folder hands down to new files that the old file did not have
// is not added.
TEST_F(CliOutputFaults, ReplacedFileKeepsAccessListAndAttributes)
{
    if (Shell("command -v setfacl && command -v getfattr && touch probe && setfacl -m u:nobody:r probe "
              "&& setfattr -n user.probe -v 1 probe && rm probe")
            .Status
        != 0)
        GTEST_SKIP() << "setfacl and setfattr, and a file system with access lists and user attributes, are needed";
    struct TCase {
        const char* Name;
        const char* Prepare; // run in a fresh folder "d" holding the old "d/out"
    };
    const TCase cases[] = {
        { "the owning group shut out by the list", "setfacl -m u:nobody:r,g::---,m::r d/out" },
        { "user attributes", "setfattr -n user.origin -v 'from the scanner' d/out && setfattr -n user.empty d/out" },
        { "a list handed down by the folder that the old file lacks", "setfacl -d -m u:nobody:rw d" },
    };
    // The attributes and mode as the tools show them, names sorted.
    const std::string show = "getfattr --absolute-names -h -d -m - d/out | sort; stat -c %a d/out";
    for (const auto& c : cases) {
        fs::remove_all(Path("d"));
        ASSERT_EQ(Shell("mkdir d && echo old > d/out && chmod 640 d/out && " + std::string(c.Prepare)).Status, 0)
            << c.Name;
        const std::string before = Shell(show).Out;
        const auto run = Shell("$CLI encrypt --password-file pw plain -o d/out");
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Err, "") << c.Name;
        EXPECT_EQ(ReadFile("d/out"), EncryptWithPassword("pw", "some text\n") + "\n") << c.Name;
        EXPECT_EQ(Shell(show).Out, before) << c.Name;
    }
}

// Names of 240 to 255 bytes, the most a file system takes: the new file's
// name beside them fits too, as does a name whose cut would fall inside a
// character. One byte more is refused before the input is read.
TEST_F(CliOutputFaults, LongOutputNames)
{
    using TKind = TTemporaryFileKind;
    const std::string twoByteCharacter = "\xC3\xA9";
    const std::vector<std::string> names
        = { std::string(240, 'n'), std::string(250, 'n'), std::string(255, 'n'), std::string(127, 'e') + [&] {
               std::string accents;
               for (int i = 0; i < 64; ++i)
                   accents += twoByteCharacter;
               return accents;
           }() };
    for (const auto& name : names) {
        for (const bool existing : { false, true }) {
            if (existing)
                WriteFile(name, "old contents\n");
            const auto run = Shell("$CLI encrypt --password-file pw plain -o " + name);
            EXPECT_EQ(run.Status, 0) << name.size() << " bytes: " << run.Err;
            EXPECT_EQ(ReadFile(name), EncryptWithPassword("pw", "some text\n") + "\n") << name.size();
            EXPECT_EQ(FolderEntries(), (std::vector<std::string> { name, "plain", "pw" })) << name.size();
            fs::remove(Path(name));
        }
        TFileReplacement file(Path(name), AsTheProgramDoes(TKind::Named));
        ASSERT_TRUE(WriteAll(file.Fd(), "new contents\n"));
        EXPECT_FALSE(file.Commit().has_value()); // nothing to warn of
        EXPECT_EQ(ReadFile(name), "new contents\n");
        fs::remove(Path(name));
    }
    // Refused before the input is read: the input here never ends.
    const std::string tooLong(256, 'n');
    ExpectFailureChangingNothing("$CLI encrypt --password-file pw -o " + tooLong + " < /dev/zero",
        "cannot write '" + tooLong + "': File name too long");
}

// A link to nothing yet gets its target only once the password is known and
// the output complete: a program ended at the prompt leaves nothing.
TEST_F(CliOutputFaults, DanglingLinkGetsItsTargetOnlyAtTheEnd)
{
    fs::create_directory(Path("real"));
    fs::create_symlink("real/new", Path("dangling"));
    ASSERT_EQ(::mkfifo(Path("pw-fifo").c_str(), 0600), 0);
    // Opening the FIFO to write returns once the program opens it to read
    // the password.
    const std::string start = "$CLI encrypt --password-file pw-fifo plain -o dangling & exec 3> pw-fifo; "
                              "test -e real/new && echo 'made before the password'; ";
    auto run = Shell(start + "echo pw >&3; exec 3>&-; wait $!");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile("real/new"), EncryptWithPassword("pw", "some text\n") + "\n");
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));

    fs::remove(Path("real/new"));
    run = Shell(start + "kill -KILL $!; wait $!");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(Path("real/new")));
    EXPECT_TRUE(fs::is_empty(Path("real")));
}

// An ending signal removes the new file where it has a name all along, and
// leaves OUT as it was.
TEST_F(CliOutputFaults, EndingSignalsLeaveNoNewFile)
{
    WriteFile("out", "old contents\n");
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT }) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TurnOffCoreDumps(); // as the program does: SIGQUIT would leave one
            TFileReplacement file(Path("out"), AsTheProgramDoes(TTemporaryFileKind::Named));
            const bool written = WriteAll(file.Fd(), std::string(1 << 20, 'x')) && WriteAll(ready[1], "!");
            ::pause();
            ::_exit(written ? 0 : 1);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(FolderEntries().size(), 4u) << "the new file has a name";
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" })) << signal;
        EXPECT_EQ(ReadFile("out"), "old contents\n");
    }
}

} // namespace
