// SPDX-License-Identifier: BSD-2-Clause
#include "Platform.h"

#include "CliErrors.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string WithSystemReason(const std::string& what, const std::error_code& reason)
{
    // On POSIX the values of the system category are errno values, so both kinds of code take the
    // same way.
    return WithReason(what, reason.value());
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return { argv, argv + argc };
}

// POSIX streams have no text mode, so there is nothing to switch.
void UseBinaryStandardStreams()
{
}

bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

void OpenNullOnClosedStandardDescriptors()
{
    for (const int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
        if (IsOpenDescriptor(fd))
            continue;
        // open returns the lowest free descriptor. As the loop goes upwards, that is normally fd
        // itself, and nothing needs moving.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

std::unique_ptr<TTypedInput> TypedInputOn(int)
{
    return nullptr;
}

int OpenForReading(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::optional<std::uint64_t> SizeLeft(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // The position is held between 0 and the size: a failed lseek (-1) counts as the start, and
    // position 120 in a file of 100 bytes leaves 0 instead of wrapping round.
    return static_cast<std::uint64_t>(info.st_size - std::min<off_t>(std::max<off_t>(at, 0), info.st_size));
}
