// SPDX-License-Identifier: BSD-2-Clause
#include "CliTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

bool IsUnwaitedChild(pid_t pid)
{
    // WNOWAIT leaves the child to be waited for; only a child of this
    // process answers at all.
    siginfo_t info {};
    // With WNOHANG the call returns 0 for a child that is still running as well as for one that
    // has ended, so success says only that the child has yet to be reaped. A pid that is no child
    // of ours, or was already waited for, fails with ECHILD.
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0;
}

void CannotStart(const std::string& what)
{
    // Reads errno, so call this straight after the failed call, before anything else can overwrite
    // it.
    throw std::system_error(errno, std::generic_category(), "cannot start " + what);
}

void CliTest::SetUp()
{
    // mkdtemp replaces the six X in place, so the string must be writable, and it then holds the
    // folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "marrowleaf-cli-test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
}

void CliTest::TearDown()
{
    std::filesystem::remove_all(FFolder);
}

void CliTest::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string CliTest::ReadFile(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file; Exists tells
    // the two apart.
    std::ifstream file(Path(name), std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

bool CliTest::Exists(const std::string& name) const
{
    return std::filesystem::exists(Path(name));
}

std::vector<std::string> CliTest::FolderEntries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted for tests to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

const char* CliTest::Program()
{
    return MARROWLEAF_CLI_PROGRAM;
}

CliTest::Result CliTest::Shell(const std::string& script) const
{
    // Output goes to files rather than pipes, so the script can write any amount while the parent
    // simply waits, with no pipe to fill up and block it.
    const std::string outPath = FFolder + "/.stdout";
    const std::string errPath = FFolder + "/.stderr";
    const pid_t child = ::fork();
    if (child < 0)
        CannotStart("a shell");
    if (child == 0) {
        ::setsid();
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_RDONLY);
        // _exit, not exit: the child must not run the parent's exit handlers or flush its copied
        // stdio buffers a second time.
        if (out < 0 || err < 0 || nothing < 0 || ::chdir(FFolder.c_str()) != 0)
            ::_exit(127);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::closefrom(3); // only what a user's shell would hand on
        ::setenv("CLI", Program(), 1);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A script ending in "exit 3" gives 3; a shell killed by SIGKILL (9) gives 137. Braces
    // evaluate left to right, and both files are read before they are removed below.
    Result result { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(".stdout"),
        ReadFile(".stderr") };
    // Removed so that FolderEntries lists what the script left, not the captured output.
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}
