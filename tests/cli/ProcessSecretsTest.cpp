// SPDX-License-Identifier: BSD-2-Clause
// What a running marrowleaf-cli leaves for others to find: no core file when
// it is killed, and no password in its memory once the key is set.
#include "CliTestSupport.h"
#include "PasswordCommands.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A program started in the test's folder with its standard input and output
// on pipes held here, so that it waits for input as long as the test likes.
class TRunning {
public:
    TRunning(const std::string& folder, const std::vector<std::string>& command)
    {
        int input[2] = { -1, -1 };
        int output[2] = { -1, -1 };
        if (::pipe(input) != 0)
            CannotStart(command[0]);
        if (::pipe(output) != 0 || (FPid = ::fork()) < 0) {
            const int error = errno;
            for (const int end : { input[0], input[1], output[0], output[1] })
                ::close(end);
            errno = error;
            CannotStart(command[0]);
        }
        if (FPid == 0) {
            const rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
            ::setrlimit(RLIMIT_CORE, &unlimited);
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::closefrom(3);
            std::vector<const char*> argv;
            for (const auto& argument : command)
                argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            if (::chdir(folder.c_str()) == 0)
                ::execv(argv[0], const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        FInput = input[1];
        FOutput = output[0];
    }
    ~TRunning()
    {
        if (IsUnwaitedChild(FPid)) {
            ::kill(FPid, SIGKILL);
            Wait();
        }
        ::close(FInput);
        ::close(FOutput);
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

    pid_t Pid() const noexcept { return FPid; }
    // Signals the program while it is this test's own child; false once it is not.
    bool Signal(int signal) const { return IsUnwaitedChild(FPid) && ::kill(FPid, signal) == 0; }

    // Writes input, then waits until the program has written something back:
    // it has worked that piece and waits for the next.
    bool Feed(const std::string& bytes) const
    {
        if (::write(FInput, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
        pollfd ready { FOutput, POLLIN, 0 };
        char buffer[4096];
        return ::poll(&ready, 1, 60000) == 1 && ::read(FOutput, buffer, sizeof buffer) > 0;
    }

    int Wait()
    {
        int status = 0;
        ::waitpid(std::exchange(FPid, -1), &status, 0);
        return status;
    }

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
};

// How often needle occurs in the readable memory of the process; root reads
// any process's memory. Regions larger than the program's own (the
// sanitizers' shadow) are left out.
int CountInMemory(pid_t pid, const std::string& needle)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (memory < 0)
        return -1;
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        const auto dash = range.find('-');
        const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (permissions[0] != 'r' || end - start > (std::uint64_t { 256 } << 20))
            continue;
        std::string bytes(end - start, '\0');
        const ssize_t got = ::pread(memory, bytes.data(), bytes.size(), static_cast<off_t>(start));
        if (got <= 0)
            continue;
        bytes.resize(static_cast<std::size_t>(got));
        for (auto at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1))
            ++count;
    }
    ::close(memory);
    return count;
}

using ProcessSecrets = CliTest;

// Killed by a signal that dumps core, the program leaves none, even where
// the limit allows one. The control is cat, which leaves one there. SIGABRT
// rather than SIGSEGV: the sanitizers catch the latter themselves.
TEST_F(ProcessSecrets, NoCoreFile)
{
    WriteFile("pw", "pw\n");
    const auto coreFiles = [this] {
        int count = 0;
        for (const auto& name : FolderEntries())
            count += name.starts_with("core") ? 1 : 0;
        return count;
    };
    {
        TRunning control(Path(""), { "/bin/cat" });
        ASSERT_TRUE(control.Feed("x"));
        ASSERT_TRUE(control.Signal(SIGABRT));
        const int status = control.Wait();
        if (!WCOREDUMP(status) || coreFiles() == 0)
            GTEST_SKIP() << "this system writes no core file into the folder (see /proc/sys/kernel/core_pattern)";
        for (const auto& name : FolderEntries())
            if (name.starts_with("core"))
                std::remove(Path(name).c_str());
    }
    for (const char* command : { "encrypt", "decrypt" }) {
        TRunning program(Path(""), { Program(), command, "--password-file", "pw" });
        ASSERT_TRUE(program.Feed(EncryptWithPassword("pw", "some text") + "QUJD"));
        ASSERT_TRUE(program.Signal(SIGABRT));
        const int status = program.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << command;
        EXPECT_FALSE(WCOREDUMP(status)) << command;
        EXPECT_EQ(coreFiles(), 0) << command;
    }
}

// Once the key is set the password is wiped: while the program works the
// text, its memory holds no copy. The control is the text just read, which
// the search does find.
TEST_F(ProcessSecrets, PasswordIsGoneOnceTheKeyIsSet)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "reading the memory of a process that is not dumpable needs root";
    const std::string password = "pw-7Q2xVb9Lk-marker";
    WriteFile("pw", password + "\n");
    const std::string plain = "text-J4m8Rz0Qe-marker-" + std::string(100, 'x');
    for (const std::string command : { "encrypt", "decrypt" }) {
        TRunning program(Path(""), { Program(), command, "--password-file", "pw" });
        const std::string input = command == "encrypt" ? plain : EncryptWithPassword("another", plain);
        ASSERT_TRUE(program.Feed(input)) << command;
        EXPECT_GT(CountInMemory(program.Pid(), input), 0) << command << ": the search finds what is there";
        EXPECT_EQ(CountInMemory(program.Pid(), password), 0) << command;
    }
}

} // namespace
