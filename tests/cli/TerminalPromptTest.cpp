// The password asked on a terminal: a pseudo-terminal stands in for the user.
#include "CliTestSupport.h"
#include "PasswordCommands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

class TerminalPrompt : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile("plain", "text typed elsewhere\n");
    }

    void TearDown() override
    {
        if (FChild > 0) {
            ::kill(FChild, SIGKILL);
            ::waitpid(FChild, nullptr, 0);
        }
        if (FTerminal >= 0)
            ::close(FTerminal);
        CliTest::TearDown();
    }

    // Starts the program on a new terminal, in the test's folder.
    void Start(const std::vector<std::string>& arguments)
    {
        const std::string folder = Path("");
        FChild = ::forkpty(&FTerminal, nullptr, nullptr, nullptr);
        ASSERT_GE(FChild, 0);
        if (FChild == 0) {
            std::vector<const char*> argv { Program() };
            for (const auto& argument : arguments)
                argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            if (::chdir(folder.c_str()) == 0)
                ::execv(Program(), const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
    }

    // Reads what the terminal shows until it ends with text (or the program
    // ends, or five seconds pass); returns everything read so far.
    std::string ShownUntil(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!FShown.ends_with(text) && std::chrono::steady_clock::now() < deadline) {
            pollfd ready { FTerminal, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = ::read(FTerminal, buffer, sizeof buffer);
            if (got <= 0)
                break; // EIO once the program has ended
            FShown.append(buffer, static_cast<std::size_t>(got));
        }
        return FShown;
    }

    void Type(const std::string& keys)
    {
        ASSERT_EQ(::write(FTerminal, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Exit status, or 128 + signal.
    int Finish()
    {
        ShownUntil("\x04never shown");
        int status = 0;
        ::waitpid(FChild, &status, 0);
        FChild = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool EchoIsOn() const
    {
        termios settings {};
        return ::tcgetattr(FTerminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    std::string Shown() const { return FShown; }

private:
    pid_t FChild = -1;
    int FTerminal = -1;
    std::string FShown;
};

TEST_F(TerminalPrompt, EncryptAsksTwiceWithoutEcho)
{
    Start({ "encrypt", "plain", "-o", "out" });
    EXPECT_EQ(ShownUntil("Password: "), "Password: ");
    Type("s3cret\n");
    EXPECT_EQ(ShownUntil("Password again: "), "Password: \r\nPassword again: ");
    Type("s3cret\r");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(Shown().find("s3cret"), std::string::npos) << Shown();
    EXPECT_TRUE(EchoIsOn());
    EXPECT_EQ(ReadFile("out"), EncryptWithPassword("s3cret", "text typed elsewhere\n") + "\n");
}

TEST_F(TerminalPrompt, DecryptAsksOnceAndTheEraseKeysWork)
{
    WriteFile("in", EncryptWithPassword("pass", "decrypted\n") + "\n");
    Start({ "decrypt", "in", "-o", "out" });
    ShownUntil("Password: ");
    // Erase one character, then kill the whole line and type it again.
    Type(std::string("wrong") + "\x15" + "pasz" + "\x7f" + "s\n");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(ReadFile("out"), "decrypted\n");
}

TEST_F(TerminalPrompt, DifferentPasswordsFailAndWriteNothing)
{
    Start({ "encrypt", "plain", "-o", "out" });
    ShownUntil("Password: ");
    Type("one\n");
    ShownUntil("Password again: ");
    Type("two\n");
    EXPECT_EQ(Finish(), 1);
    EXPECT_NE(Shown().find("marrowleaf-cli: the two passwords differ"), std::string::npos) << Shown();
    EXPECT_FALSE(Exists("out"));
}

TEST_F(TerminalPrompt, InterruptRestoresEchoAndEnds)
{
    Start({ "encrypt", "plain", "-o", "out" });
    ShownUntil("Password: ");
    EXPECT_FALSE(EchoIsOn());
    Type("half\x03");
    EXPECT_EQ(Finish(), 128 + SIGINT);
    EXPECT_TRUE(EchoIsOn());
    EXPECT_FALSE(Exists("out"));
}

} // namespace
