// SPDX-License-Identifier: BSD-2-Clause
// The password asked on a terminal: a pseudo-terminal stands in for the user.
#include "CliTestSupport.h"
#include "PasswordCommands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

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
        Stop();
        CliTest::TearDown();
    }

    void Stop()
    {
        if (IsUnwaitedChild(FChild)) {
            ::kill(FChild, SIGKILL);
            ::waitpid(FChild, nullptr, 0);
        }
        FChild = -1;
        if (FTerminal >= 0)
            ::close(FTerminal);
        FTerminal = -1;
        FShown.clear();
    }

    void Signal(int signal) const
    {
        ASSERT_TRUE(IsUnwaitedChild(FChild)) << "no program running to signal";
        ::kill(FChild, signal);
    }

    // Starts the program on a new terminal, in the test's folder. The terminal
    // knows UTF-8 characters (IUTF8), as a terminal in a UTF-8 locale does.
    void Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { Program() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        StartCommand(command);
    }

    // Runs a shell script on a new terminal, with $CLI naming the program.
    void StartScript(const std::string& script) { StartCommand({ "/bin/sh", "-c", script }); }

    void StartCommand(const std::vector<std::string>& command)
    {
        Stop();
        const std::string folder = Path("");
        FChild = ::forkpty(&FTerminal, nullptr, nullptr, nullptr);
        if (FChild < 0)
            CannotStart("the program on a terminal");
        if (FChild == 0) {
            termios settings {};
            ::tcgetattr(STDIN_FILENO, &settings);
            settings.c_iflag |= IUTF8;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
            std::vector<const char*> argv;
            for (const auto& argument : command)
                argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            ::setenv("CLI", Program(), 1);
            if (::chdir(folder.c_str()) == 0)
                ::execv(argv[0], const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
    }

    // Reads what the terminal shows until it ends with text (or the program
    // ends, or five seconds pass); returns everything read so far.
    std::string ShownUntil(const std::string& text, std::chrono::seconds wait = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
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
        // Everything up to the end: a long run under the sanitizers takes a while.
        ShownUntil("\x04never shown", std::chrono::seconds(120));
        const pid_t child = std::exchange(FChild, -1);
        int status = 0;
        if (child <= 0 || ::waitpid(child, &status, 0) != child)
            return -1;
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

// The terminal edits the line, not the program: what is typed is what the
// user saw being edited, whatever the keys.
TEST_F(TerminalPrompt, TheTerminalsOwnLineEditing)
{
    struct Case {
        std::string Keys;
        std::string Password;
    };
    const std::vector<Case> cases = {
        // Backspace removes the whole two-byte character, not its last byte.
        { "p\xC3\xA4\x7F"
          "a\n",
            "pa" },
        { "\xE2\x82\xAC\x7F\xE2\x82\xAC!\n", "\xE2\x82\xAC!" }, { "gone\x15kept\n", "kept" }, // Ctrl+U kills the line
        { "first word\x17pass\n", "first pass" }, // Ctrl+W erases a word
        { "a\x16\x15"
          "b\n",
            "a\x15"
            "b" }, // Ctrl+V takes the next key as it is
        { "half\x04 line\n", "half line" }, // Ctrl+D inside a line hands it over; the line goes on
    };
    for (const auto& c : cases) {
        WriteFile("in", EncryptWithPassword(c.Password, "decrypted\n") + "\n");
        std::filesystem::remove(Path("out"));
        Start({ "decrypt", "in", "-o", "out" });
        ShownUntil("Password: ");
        Type(c.Keys);
        EXPECT_EQ(Finish(), 0) << Shown();
        EXPECT_EQ(ReadFile("out"), "decrypted\n") << testing::PrintToString(c.Keys);
    }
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

// A signal that ends the program while echo is off puts the terminal back
// first, then ends it as the signal does: by the key or from another program,
// at either prompt.
TEST_F(TerminalPrompt, EndingSignalsRestoreEchoAndEnd)
{
    struct Case {
        const char* Key; // typed, or else the signal is sent
        int Signal;
        bool AtSecondPrompt;
    };
    const Case cases[] = {
        { "half\x03", SIGINT, false },
        { "half\x1c", SIGQUIT, true },
        { nullptr, SIGTERM, false },
        { nullptr, SIGHUP, true },
        { nullptr, SIGINT, false },
    };
    for (const auto& c : cases) {
        Start({ "encrypt", "plain", "-o", "out" });
        ShownUntil("Password: ");
        if (c.AtSecondPrompt) {
            Type("first\n");
            ShownUntil("Password again: ");
        }
        EXPECT_FALSE(EchoIsOn());
        if (c.Key)
            Type(c.Key);
        else
            Signal(c.Signal);
        EXPECT_EQ(Finish(), 128 + c.Signal) << c.Signal << ": " << Shown();
        EXPECT_TRUE(EchoIsOn()) << c.Signal;
        EXPECT_FALSE(Exists("out"));
    }
}

// Typed on the terminal the empty password is a slip of the finger: it is
// refused and asked again, as often as it comes, and only a password typed
// is asked to be confirmed.
TEST_F(TerminalPrompt, EmptyPasswordIsAskedAgain)
{
    Start({ "encrypt", "plain", "-o", "out" });
    ShownUntil("Password: ");
    const std::string refused = "\r\nThe password is empty\r\nPassword: ";
    Type("\n");
    EXPECT_EQ(ShownUntil(refused), "Password: " + refused);
    Type("\n");
    EXPECT_EQ(ShownUntil(refused + refused), "Password: " + refused + refused);
    EXPECT_FALSE(EchoIsOn());
    Type("s3cret\n");
    EXPECT_EQ(ShownUntil("Password again: "), "Password: " + refused + refused + "\r\nPassword again: ");
    Type("s3cret\n");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(ReadFile("out"), EncryptWithPassword("s3cret", "text typed elsewhere\n") + "\n");
}

// The suspend key stops the program with the terminal as it was, and once
// the program is continued the prompt starts over with echo off: what was
// typed before the stop is no part of the password, nor is the shell's fg.
// A shell with job control (set -m) stands in for the user's.
TEST_F(TerminalPrompt, SuspendKeyStopsWithEchoBackAndTheLineStartsOver)
{
    StartScript("set -m; $CLI encrypt plain -o out; "
                "if stty -a | grep -q -e '-echo '; then echo 'echo off'; else echo 'echo on'; fi; read go; fg");
    ShownUntil("Password: ");
    Type("half");
    Type("\x1a");
    EXPECT_TRUE(ShownUntil("echo on\r\n").ends_with("Password: \r\necho on\r\n")) << Shown();
    Type("\n");
    EXPECT_TRUE(ShownUntil("out\r\nPassword: ").ends_with("encrypt plain -o out\r\nPassword: ")) << Shown();
    EXPECT_FALSE(EchoIsOn());
    Type("after\n");
    ShownUntil("Password again: ");
    Type("after\n");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(ReadFile("out"), EncryptWithPassword("after", "text typed elsewhere\n") + "\n");
}

// A stop the program cannot catch, then a continuation: echo goes off again
// and the prompt starts over.
TEST_F(TerminalPrompt, ContinuedAfterAStopAsksAgain)
{
    WriteFile("in", EncryptWithPassword("pass", "decrypted\n") + "\n");
    Start({ "decrypt", "in", "-o", "out" });
    ShownUntil("Password: ");
    Type("half");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // on the terminal's line before the stop
    Signal(SIGSTOP);
    Signal(SIGCONT);
    EXPECT_EQ(ShownUntil("Password: \r\nPassword: "), "Password: \r\nPassword: ");
    EXPECT_FALSE(EchoIsOn());
    Type("pass\n");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(ReadFile("out"), "decrypted\n");
}

using TerminalProgress = TerminalPrompt;

// Whether shown has, just before at, a line of spaces between two carriage
// returns: the progress line cleared.
bool ClearedBefore(const std::string& shown, std::size_t at)
{
    if (at == std::string::npos || at < 3 || shown[at - 1] != '\r')
        return false;
    const std::size_t start = shown.rfind('\r', at - 2);
    return start != std::string::npos && start + 1 < at - 1 && shown.find_first_not_of(' ', start + 1) == at - 1;
}

// With standard error on a terminal a long run shows one progress line there,
// cleared at the end so that what follows starts on a clean line.
TEST_F(TerminalProgress, OneLineOnTheTerminalClearedAtTheEnd)
{
    WriteFile("pw", "pw\n");
    ASSERT_EQ(::truncate(Path("plain").c_str(), 6 << 20), 0);

    StartScript("$CLI encrypt --password-file pw plain > out");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_NE(Shown().find("MiB of 6.0 MiB ("), std::string::npos) << Shown();
    EXPECT_TRUE(ClearedBefore(Shown(), Shown().size())) << testing::PrintToString(Shown());
    EXPECT_EQ(ReadFile("out").size(), std::size_t { 4 * (((6 << 20) + 2) / 3) + 1 });

    // Size unknown: the line appears once a few MiB have passed, with a rate
    // once there is time enough to measure one.
    StartScript("(head -c 5000000 plain; sleep 1; head -c 1000000 plain) | $CLI encrypt --password-file pw > out");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_NE(Shown().find("MiB/s"), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find(" of "), std::string::npos) << Shown();
    EXPECT_TRUE(ClearedBefore(Shown(), Shown().size())) << testing::PrintToString(Shown());

    // An error is reported on a clean line.
    StartScript("$CLI decrypt --password-file pw plain > out");
    EXPECT_EQ(Finish(), 1) << Shown();
    const std::size_t message = Shown().rfind("marrowleaf-cli: not an encrypted text: ");
    EXPECT_TRUE(ClearedBefore(Shown(), message)) << testing::PrintToString(Shown());
    EXPECT_TRUE(Shown().ends_with(" is not a Base64 character\r\n")) << testing::PrintToString(Shown());

    // Nothing for a small input, nor when standard error is not a terminal.
    WriteFile("small", std::string(1 << 20, 'x'));
    StartScript("$CLI encrypt --password-file pw small > out");
    EXPECT_EQ(Finish(), 0) << Shown();
    EXPECT_EQ(Shown(), "");
    const auto run = Shell("$CLI encrypt --password-file pw plain > out");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
}

} // namespace
