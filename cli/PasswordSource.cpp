#include "PasswordSource.h"

#include "CliErrors.h"
#include "FileDescriptor.h"
#include "MLCwipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

// 0 at the end of the input, else 1; throws on a read error.
int ReadByte(int fd, char& c, const std::string& source)
{
    const ssize_t got = ReadSome(fd, &c, 1);
    if (got < 0)
        throw ECliFailure(WithReason("cannot read the password from " + source, errno));
    return static_cast<int>(got);
}

// A prompt that cannot be shown does not stop the typing.
void WriteText(int fd, std::string_view text)
{
    static_cast<void>(WriteAll(fd, text));
}

// The terminal as it was, put back whichever way the prompt ends.
class TQuietTerminal {
public:
    TQuietTerminal(int tty, const termios& saved)
        : FTty(tty)
        , FSaved(saved)
    {
        termios quiet = saved;
        // Without ICANON and ISIG the line editing and the interrupt keys are
        // ours to handle, so an interrupt can restore echo before it ends the
        // program. TCSANOW keeps what was typed ahead.
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        if (::tcsetattr(tty, TCSANOW, &quiet) != 0)
            throw ECliFailure(WithReason("cannot turn off the terminal's echo", errno));
    }
    ~TQuietTerminal() { ::tcsetattr(FTty, TCSANOW, &FSaved); }
    TQuietTerminal(const TQuietTerminal&) = delete;
    TQuietTerminal& operator=(const TQuietTerminal&) = delete;

private:
    int FTty;
    termios FSaved;
};

bool IsControlKey(const termios& settings, int control, char c)
{
    const cc_t key = settings.c_cc[control];
    return key != _POSIX_VDISABLE && key == static_cast<cc_t>(c);
}

TSecretBytes PromptOnce(int tty, std::string_view prompt)
{
    termios saved {};
    if (::tcgetattr(tty, &saved) != 0)
        throw ECliFailure(WithReason("cannot use the terminal", errno));

    TSecretBytes password;
    int signal = 0;
    bool ended = false;
    {
        const TQuietTerminal quiet(tty, saved);
        // Only now: keys typed as soon as the prompt shows must not echo.
        WriteText(tty, prompt);
        const std::string source = "the terminal";
        char c = 0;
        const TWipeOnExit wipeLastByte(&c, 1);
        for (;;) {
            if (ReadByte(tty, c, source) == 0) {
                ended = password.Empty();
                break;
            }
            const auto is = [&](int control) { return IsControlKey(saved, control, c); };
            if (c == '\n' || c == '\r')
                break;
            if (is(VINTR) || is(VQUIT)) {
                signal = is(VINTR) ? SIGINT : SIGQUIT;
                break;
            }
            if (is(VEOF)) {
                if (password.Empty()) {
                    ended = true;
                    break;
                }
            } else if (is(VSUSP)) {
                // Stopping with echo off would leave the shell without echo.
            } else if (is(VERASE) || c == '\b' || c == '\x7f') {
                password.RemoveLast();
            } else if (is(VKILL)) {
                password.Clear();
            } else {
                password.Append(c);
            }
        }
    }
    WriteText(tty, "\n");
    if (signal != 0) {
        password.Clear();
        // Echo is back on; now the key does what it would have done.
        static_cast<void>(std::raise(signal)); // should it return, the error below ends the program
        throw ECliFailure("password entry interrupted");
    }
    if (ended)
        throw ECliFailure("no password was typed");
    return password;
}

} // namespace

TSecretBytes ReadPasswordLine(int fd, const std::string& source)
{
    TSecretBytes password;
    char c = 0;
    const TWipeOnExit wipeLastByte(&c, 1);
    while (ReadByte(fd, c, source) == 1 && c != '\n' && c != '\r')
        password.Append(c);
    return password;
}

TSecretBytes ReadPasswordFile(const std::string& path)
{
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw ECliFailure(WithReason("cannot open password file " + Quoted(path), errno));
    return ReadPasswordLine(file.Get(), Quoted(path));
}

TSecretBytes AskPasswordOnTerminal(bool confirm)
{
    const TFileDescriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (tty.Get() < 0)
        throw ECliUsage("no terminal to ask the password on (use --password-file or --password-fd)");
    TSecretBytes password = PromptOnce(tty.Get(), "Password: ");
    if (confirm) {
        const TSecretBytes again = PromptOnce(tty.Get(), "Password again: ");
        if (again.View() != password.View())
            throw ECliFailure("the two passwords differ");
    }
    return password;
}
