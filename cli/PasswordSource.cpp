// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordSource.h"

#include "CliErrors.h"
#include "FileDescriptor.h"
#include "MLCwipe.h"
#include "Platform.h"
#include "TerminalPrompt.h"

#include <cerrno>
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
    const TFileDescriptor file(OpenForReading(path));
    if (file.Get() < 0)
        throw ECliFailure(WithReason("cannot open password file " + Quoted(path), errno));
    return ReadPasswordLine(file.Get(), Quoted(path));
}

TSecretBytes AskPasswordOnTerminal(bool confirm)
{
    const TTerminal terminal;
    TSecretBytes password = terminal.AskLine("Password: ");
    if (confirm) {
        const TSecretBytes again = terminal.AskLine("Password again: ");
        if (again.View() != password.View())
            throw ECliFailure("the two passwords differ");
    }
    return password;
}
