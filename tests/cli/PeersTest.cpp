// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli beside gpg, openssl enc and age on the same hostile cases,
// each printed as a table. Where another user has a hand in the output, the
// kernel decides what may be written, as it does for them. Runs as root,
// which becomes the other user with setpriv and sets fs.protected_symlinks
// for the test only.
#include "CliTestSupport.h"
#include "PasswordCommands.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* ProtectedSymlinks = "/proc/sys/fs/protected_symlinks";
constexpr const char* SettingLock = "/run/lock/marrowleaf-protected-symlinks.lock";
constexpr uid_t NobodyId = 65534;

std::string ReadSetting(const char* path)
{
    std::ifstream file(path);
    std::string value;
    std::getline(file, value);
    return value;
}

bool WriteSetting(const char* path, const std::string& value)
{
    std::ofstream file(path);
    file << value << '\n';
    return static_cast<bool>(file.flush());
}

enum class TUser { Root, Nobody };

// One tool's run and what came of it.
struct TOutcome {
    bool Written;
    std::string Reason; // "Permission denied" when the tool said so, else its first line
};

class BesidePeers : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "another user's part needs root, to be that user with setpriv";
        // The setting is the whole machine's: test runs in other build
        // folders take turns, or one would restore what another had set.
        FSettingLock = ::open(SettingLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FSettingLock < 0 || ::flock(FSettingLock, LOCK_EX) != 0)
            GTEST_SKIP() << "no lock on " << SettingLock;
        FOldProtection = ReadSetting(ProtectedSymlinks);
        if (FOldProtection.empty() || !WriteSetting(ProtectedSymlinks, "1"))
            GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
        fs::permissions(Path(""),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec);
        WriteFile("pw", "pw\n");
        WriteFile("plain", "the new text\n");
        ::chmod(Path("plain").c_str(), 0644);
        ::chmod(Path("pw").c_str(), 0644);
        fs::create_directory(Path("shared"));
        fs::permissions(Path("shared"), fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory(Path("open"));
        fs::permissions(Path("open"), fs::perms::all);
        // gpg keeps its state in a home of the user who runs it.
        for (const char* home : { "gpg-root", "gpg-nobody" })
            fs::create_directory(Path(home));
        ASSERT_EQ(::chown(Path("gpg-nobody").c_str(), NobodyId, NobodyId), 0);
        fs::permissions(Path("gpg-root"), fs::perms::owner_all);
        fs::permissions(Path("gpg-nobody"), fs::perms::owner_all);
        FHavePeers
            = Shell("command -v gpg && command -v openssl && command -v age && age-keygen -o age.key").Status == 0;
        ::chmod(Path("age.key").c_str(), 0644);
    }

    void TearDown() override
    {
        if (!FOldProtection.empty())
            WriteSetting(ProtectedSymlinks, FOldProtection);
        if (FSettingLock >= 0)
            ::close(FSettingLock); // and with it the lock
        if (FHavePeers) {
            for (const char* home : { "gpg-root", "gpg-nobody" })
                Shell(std::string("gpgconf --homedir ") + home + " --kill gpg-agent");
        }
        CliTest::TearDown();
    }

    static std::string As(TUser user, const std::string& command)
    {
        return user == TUser::Root ? command : "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command;
    }

    // Each tool writes "the new text", encrypted its own way, to target.
    std::vector<std::pair<std::string, std::string>> Tools(TUser user, const std::string& target) const
    {
        std::vector<std::pair<std::string, std::string>> tools {
            { "marrowleaf-cli", As(user, "$CLI encrypt --password-file pw plain -o " + target) },
        };
        if (!FHavePeers)
            return tools;
        const std::string home = user == TUser::Root ? "gpg-root" : "gpg-nobody";
        tools.emplace_back("gpg",
            As(user,
                "gpg --homedir " + home
                    + " --batch --yes --quiet --pinentry-mode loopback --passphrase-file pw --symmetric -o " + target
                    + " plain"));
        tools.emplace_back(
            "openssl enc", As(user, "openssl enc -aes-192-cfb8 -pbkdf2 -pass file:pw -in plain -out " + target));
        tools.emplace_back("age", As(user, "sh -c 'age -r \"$(age-keygen -y age.key)\" -o " + target + " plain'"));
        return tools;
    }

    TOutcome Run(const std::string& script, const std::string& file, const std::string& before)
    {
        const auto run = Shell(script);
        const bool written = ReadFile(file) != before;
        std::string reason = run.Err.substr(0, run.Err.find('\n'));
        // Each tool words it its own way around the system's text; ours is
        // exactly "cannot write 'OUT': Permission denied".
        if (run.Err.find("ermission denied") != std::string::npos)
            reason = "Permission denied";
        EXPECT_EQ(run.Status == 0, written) << script << ": " << run.Err;
        return { written, run.Status == 0 ? "" : reason };
    }

    // What a run came to, for the table: what the script printed, or else its
    // exit status and last line of error.
    static std::string Cell(const Result& run)
    {
        if (!run.Out.empty())
            return run.Out.substr(0, run.Out.find('\n'));
        if (run.Status == 137)
            return "still reading after 20 s";
        std::string error = run.Err.substr(0, run.Err.find_last_not_of('\n') + 1);
        error.erase(0, error.find_last_of('\n') + 1);
        return "exit " + std::to_string(run.Status) + (error.empty() ? "" : ": " + error);
    }

    bool FHavePeers = false;

private:
    std::string FOldProtection;
    int FSettingLock = -1;
};

// The cases of the table: who runs the tools, the name they are given, the
// file that name leads to, and whether it may be written.
struct TCase {
    const char* Name;
    TUser User;
    const char* Target;
    const char* File;
    bool Writable; // by each of the tools
};

TEST_F(BesidePeers, KernelDecidesWhatOutputMayBeWrittenLikeThePeers)
{
    WriteFile("config", "root's private settings\n");
    WriteFile("config2", "root's other settings\n");
    ::chmod(Path("config").c_str(), 0600);
    ASSERT_EQ(Shell(As(TUser::Nobody, "ln -s " + Path("config") + " shared/planted")).Status, 0);
    fs::create_symlink(Path("config2"), Path("shared/own"));
    WriteFile("open/roots", "root's file\n");
    ::chmod(Path("open/roots").c_str(), 0644);
    WriteFile("open/readonly", "nobody's read-only file\n");
    ASSERT_EQ(::chown(Path("open/readonly").c_str(), NobodyId, NobodyId), 0);
    ::chmod(Path("open/readonly").c_str(), 0444);

    const TCase cases[] = {
        { "root, -o another user's link in a sticky shared folder", TUser::Root, "shared/planted", "config", false },
        { "root, -o its own link in that folder", TUser::Root, "shared/own", "config2", true },
        { "a user, -o another user's file in a folder the user may write", TUser::Nobody, "open/roots", "open/roots",
            false },
        { "a user, -o a file of the user's own, mode 0444", TUser::Nobody, "open/readonly", "open/readonly", false },
    };
    std::cout << "\n| case | marrowleaf-cli | gpg | openssl enc | age |\n|---|---|---|---|---|\n";
    for (const auto& c : cases) {
        std::cout << "| " << c.Name;
        for (const auto& [tool, script] : Tools(c.User, c.Target)) {
            const std::string before = ReadFile(c.File);
            const TOutcome outcome = Run(script, c.File, before);
            std::cout << " | " << (outcome.Written ? "written" : "refused: " + outcome.Reason);
            EXPECT_EQ(outcome.Written, c.Writable) << tool << ": " << c.Name;
            if (!c.Writable) {
                EXPECT_EQ(outcome.Reason, "Permission denied") << tool << ": " << c.Name;
            }
            if (!outcome.Written) {
                EXPECT_EQ(ReadFile(c.File), before) << tool << ": " << c.Name;
            } else {
                WriteFile(c.File, before);
            }
        }
        std::cout << " |\n";
    }
    EXPECT_TRUE(fs::is_symlink(Path("shared/own")));
    EXPECT_TRUE(fs::is_symlink(Path("shared/planted")));
    if (!FHavePeers)
        std::cout << "gpg, openssl or age missing: only marrowleaf-cli ran\n";
}

// A user may replace a file of another owner that the user may write, but
// cannot give the new file away: the group stays where it is one of the
// user's, and one warning line says what changed.
TEST_F(BesidePeers, OwnerThatCannotBeKeptIsNamedInAWarning)
{
    WriteFile("open/shared", "a file the group may write\n");
    ASSERT_EQ(::chown(Path("open/shared").c_str(), 0, NobodyId), 0);
    ::chmod(Path("open/shared").c_str(), 0664);
    const auto run = Shell(As(TUser::Nobody, "$CLI encrypt --password-file pw plain -o open/shared"));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err,
        "marrowleaf-cli: warning: the new 'open/shared' belongs to nobody:nogroup, not to root:nogroup as the old "
        "one did\n");
    EXPECT_EQ(ReadFile("open/shared"), EncryptWithPassword("pw", "the new text\n") + "\n");
    struct stat after { };
    ASSERT_EQ(::stat(Path("open/shared").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_uid, NobodyId);
    EXPECT_EQ(after.st_gid, NobodyId);
}

// An extended attribute the user may read but not set (the security
// namespace asks for the administrator's right): the replacement is refused
// with the reason, and the old file stays as it was; the peers, writing in
// place, keep the attribute without setting it.
TEST_F(BesidePeers, AttributeThatCannotBeKeptRefusesTheReplacement)
{
    WriteFile("open/shared", "a file the group may write\n");
    ASSERT_EQ(::chown(Path("open/shared").c_str(), 0, NobodyId), 0);
    ::chmod(Path("open/shared").c_str(), 0664);
    if (Shell("setfattr -n security.marrowleaf -v label open/shared").Status != 0)
        GTEST_SKIP() << "setfattr, and a file system that keeps security attributes, are needed";
    const auto run = Shell(As(TUser::Nobody, "$CLI encrypt --password-file pw plain -o open/shared"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
        "marrowleaf-cli: cannot keep the extended attribute 'security.marrowleaf' of 'open/shared': Operation not "
        "permitted\n");
    EXPECT_EQ(ReadFile("open/shared"), "a file the group may write\n");
    EXPECT_EQ(Shell("getfattr --only-values -n security.marrowleaf open/shared").Out, "label");
    EXPECT_EQ(Shell("ls -A open").Out, "shared\n");
}

std::string Ours(const std::string& password, const std::string& out)
{
    return "$CLI encrypt " + password + " plain -o " + out;
}

std::string Gpg(const std::string& password, const std::string& out)
{
    return "gpg --homedir gpg-root --batch --yes --quiet --pinentry-mode loopback " + password + " --symmetric -o "
        + out + " plain";
}

std::string Openssl(const std::string& password, const std::string& out)
{
    return "openssl enc -aes-192-cfb8 -pbkdf2 -pass " + password + " -in plain -out " + out;
}

std::string Age(const std::string& out)
{
    return "age -r \"$(age-keygen -y age.key)\" -o " + out + " plain";
}

// The other hostile cases that the peers can be put to as well. Only our
// column is checked; the peers' are there to be read beside it.
TEST_F(BesidePeers, SameCasesThroughEachTool)
{
    if (!FHavePeers)
        GTEST_SKIP() << "gpg, openssl and age are needed for the table";
    struct TRow {
        const char* Name;
        std::string Before; // a script run before each tool's
        std::vector<std::string> Tools; // ours, gpg, openssl, age; empty where the tool has no such option
        std::string After; // a script run after each, whose output is the cell
        std::string OursExpected;
    };
    const std::string statement = "rm -f out; echo old > out; ";
    const auto longName = [](std::size_t length) { return std::string(length, 'n'); };
    const auto longNameRow = [&](std::size_t length) {
        const std::string name = longName(length);
        return TRow { length == 240 ? "-o a name of 240 bytes"
                : length == 250     ? "-o a name of 250 bytes"
                                    : "-o a name of 255 bytes",
            "rm -f " + name + "; ",
            { Ours("--password-file pw", name), Gpg("--passphrase-file pw", name), Openssl("file:pw", name),
                Age(name) },
            "; test -s " + name + " && echo written", "written" };
    };
    const std::vector<TRow> rows = {
        { "-o /dev/stdout into a pipe", "",
            { Ours("--password-file pw", "/dev/stdout"), Gpg("--passphrase-file pw", "/dev/stdout"),
                Openssl("file:pw", "/dev/stdout"), Age("/dev/stdout") },
            " | cat > got; test -s got && echo written", "written" },
        { "password descriptor 3 not given", "",
            { Ours("--password-fd 3", "out"), Gpg("--passphrase-fd 3", "out"), Openssl("fd:3", "out"), "" }, "",
            "exit 2: marrowleaf-cli: --password-fd 3 is not an open file descriptor; see 'marrowleaf-cli --help'" },
        { "password file /dev/zero", "",
            { "timeout -s KILL 20 " + Ours("--password-file /dev/zero", "out"),
                "timeout -s KILL 20 " + Gpg("--passphrase-file /dev/zero", "out"),
                "timeout -s KILL 20 " + Openssl("file:/dev/zero", "out"), "" },
            "", "exit 1: marrowleaf-cli: the password from '/dev/zero' is longer than 64 KiB" },
        { "replacing root:nogroup 0640 as root", statement + "chown root:nogroup out; chmod 640 out; ",
            { Ours("--password-file pw", "out"), Gpg("--passphrase-file pw", "out"), Openssl("file:pw", "out"),
                Age("out") },
            "; stat -c '%a %U:%G' out", "640 root:nogroup" },
        { "replacing 0664 under umask 022", statement + "chmod 664 out; umask 022; ",
            { Ours("--password-file pw", "out"), Gpg("--passphrase-file pw", "out"), Openssl("file:pw", "out"),
                Age("out") },
            "; stat -c '%a' out", "664" },
        { "a file with a second hard link", statement + "ln -f out other; ",
            { Ours("--password-file pw", "out"), Gpg("--passphrase-file pw", "out"), Openssl("file:pw", "out"),
                Age("out") },
            "; cmp -s out other && echo 'other name: new contents' || echo 'other name: old contents'",
            "other name: old contents" },
        { "replacing a file whose access list shuts its group out",
            statement + "setfacl -m u:nobody:r,g::---,m::r out; ",
            { Ours("--password-file pw", "out"), Gpg("--passphrase-file pw", "out"), Openssl("file:pw", "out"),
                Age("out") },
            "; getfacl -c out | grep . | paste -sd ' '", "user::rw- user:nobody:r-- group::--- mask::r-- other::r--" },
        { "replacing a file with a user attribute", statement + "setfattr -n user.origin -v scanner out; ",
            { Ours("--password-file pw", "out"), Gpg("--passphrase-file pw", "out"), Openssl("file:pw", "out"),
                Age("out") },
            "; getfattr --only-values -n user.origin out; echo", "scanner" },
        longNameRow(240),
        longNameRow(250),
        longNameRow(255),
        { "standard output closed", "",
            { "$CLI encrypt --password-file pw plain >&-",
                "gpg --homedir gpg-root --batch --quiet --pinentry-mode loopback --passphrase-file pw --symmetric -o - "
                "plain >&-",
                "openssl enc -aes-192-cfb8 -pbkdf2 -pass file:pw -in plain >&-",
                "age -r \"$(age-keygen -y age.key)\" plain >&-" },
            "", "exit 1: marrowleaf-cli: cannot write standard output: Bad file descriptor" },
    };
    std::cout << "\n| case | marrowleaf-cli | gpg | openssl enc | age |\n|---|---|---|---|---|\n";
    for (const auto& row : rows) {
        std::cout << "| " << row.Name;
        for (std::size_t tool = 0; tool < row.Tools.size(); ++tool) {
            if (row.Tools[tool].empty()) {
                std::cout << " | (no such option)";
                continue;
            }
            const std::string cell = Cell(Shell(row.Before + row.Tools[tool] + row.After));
            std::cout << " | " << cell;
            if (tool == 0) {
                EXPECT_EQ(cell, row.OursExpected) << row.Name;
            }
        }
        std::cout << " |\n";
    }
}

} // namespace
