#pragma once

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
