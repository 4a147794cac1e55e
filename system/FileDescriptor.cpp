// SPDX-License-Identifier: BSD-2-Clause
#include "FileDescriptor.h"

#include <cerrno>

ssize_t ReadSome(int fd, void* buffer, std::size_t size) noexcept
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        // A result of 0 returns here too; errno is looked at only after a failure.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool WriteAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO; // nothing taken and no reason given: do not spin
            return false;
        }
        // After a short write only the rest is offered again: 3 of 10 bytes taken leaves the last
        // 7 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
