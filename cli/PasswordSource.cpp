// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordSource.h"

#include "CliErrors.h"
#include "FileDescriptor.h"
#include "MLCwipe.h"
#include "Platform.h"
#include "TerminalPrompt.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

void AppendPasswordByte(TWipedString& password, char c, const std::string& source)
{
    // Tested before the append, so exactly 65536 bytes are accepted and the next one throws.
    if (password.Size() == MaxPasswordSize)
        throw ECliFailure(
            "the password from " + source + " is longer than " + std::to_string(MaxPasswordSize >> 10) + " KiB");
    password.Append(c);
}

TWipedString ReadPasswordLine(int fd, const std::string& source)
{
    // Moving by zero changes nothing and fails on a pipe or a terminal, which tells the two ways
    // of reading apart.
    const bool canSeek = ::lseek(fd, 0, SEEK_CUR) >= 0;
    char block[4096];
    // The block holds password bytes, so it is wiped on each way out, the throws included.
    const TWipeOnExit wipeBlock(block, sizeof block);
    TWipedString password;
    for (;;) {
        const ssize_t got = ReadSome(fd, block, canSeek ? sizeof block : 1);
        if (got < 0)
            throw ECliFailure(WithReason("cannot read the password from " + source, errno));
        for (ssize_t i = 0; i < got; ++i) {
            if (block[i] == '\n' || block[i] == '\r') {
                // The offset is zero or negative: with 10 bytes read and the break at index 3, 3 +
                // 1 - 10 goes back 6 bytes, to position 4 of the block. After CR LF, the LF is
                // what is read next.
                if (canSeek)
                    ::lseek(fd, i + 1 - got, SEEK_CUR);
                return password;
            }
            AppendPasswordByte(password, block[i], source);
        }
        // The input ended without a line break; what was gathered is the password, and it may be
        // empty.
        if (got == 0)
            return password;
    }
}

TWipedString ReadPasswordFile(const std::string& path)
{
    const TFileDescriptor file(OpenForReading(path));
    if (file.Get() < 0)
        throw ECliFailure(WithReason("cannot open password file " + Quoted(path), errno));
    return ReadPasswordLine(file.Get(), Quoted(path));
}

TWipedString AskPasswordOnTerminal(bool confirm)
{
    const TTerminal terminal;
    TWipedString password = terminal.AskLine("Password: ");
    while (password.Empty()) {
        terminal.Tell("The password is empty");
        password = terminal.AskLine("Password: ");
    }
    if (confirm) {
        const TWipedString again = terminal.AskLine("Password again: ");
        // An empty second answer is not asked again; it simply differs from the first.
        if (again.View() != password.View())
            throw ECliFailure("the two passwords differ");
    }
    return password;
}
