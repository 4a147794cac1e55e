// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

// An open POSIX file descriptor, closed when it goes out of scope; -1 holds
// nothing. Shared by the window's file reading and marrowleaf-cli.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) noexcept
        : FFd(fd)
    {
    }
    ~TFileDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

// read(2) that starts again when a signal interrupts it: the count read, 0 at
// the end, or -1 with errno set.
ssize_t ReadSome(int fd, void* buffer, std::size_t size) noexcept;

// Writes every byte, going on after short writes and interrupting signals:
// false with errno set when the descriptor refuses.
bool WriteAll(int fd, std::string_view bytes) noexcept;
