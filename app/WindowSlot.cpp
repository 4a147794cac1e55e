// SPDX-License-Identifier: BSD-2-Clause
#include "WindowSlot.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The name of a slot: a socket address in the abstract namespace, which
// no file stands for and which the kernel frees with the process.
std::string SlotName(int number)
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        display = std::getenv("DISPLAY");
    // For user 1000 on display ":0", slot 2 is "marrowleaf-window-1000-:0-2".
    return std::string("marrowleaf-window-") + std::to_string(getuid()) + "-" + (display ? display : "") + "-"
        + std::to_string(number);
}

} // namespace

// Binds a socket to the first free name, from 0 up. It never listens: the bound name alone is the
// claim, held until the socket closes.
TWindowSlot::TWindowSlot()
{
    for (int number = 0; number < Count; ++number) {
        const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string name = SlotName(number);
        const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
        std::memcpy(address.sun_path + 1, name.data(), length); // sun_path[0] == 0: abstract
        // Counts the leading zero byte and the name, not the whole array: in an abstract address
        // trailing zeros would belong to the name.
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
        if (bind(handle, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
            FSocket = handle;
            FNumber = number;
            return;
        }
        // Kept before close, which may overwrite errno.
        const int error = errno;
        close(handle);
        // Only a taken name leads on to the next number; other errors leave slot 0.
        if (error != EADDRINUSE)
            return;
    }
    // All 16 are taken: share number 15, holding no socket.
    FNumber = Count - 1;
}

TWindowSlot::~TWindowSlot()
{
    if (FSocket >= 0)
        close(FSocket);
}
