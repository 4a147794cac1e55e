// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <memory>

// Memory for working buffers, left unset, on large pages where the system
// offers them: on some virtual machines the first touch of each small page
// costs more than the work then done in it. One implementation for POSIX
// (LargePageBuffer.cpp), one for Windows (LargePageBufferWindows.cpp).
class TLargePageBuffer {
public:
    explicit TLargePageBuffer(std::size_t size);

    char* Data() const noexcept { return FMemory.get(); }

private:
    struct TRelease {
        void operator()(char* memory) const noexcept;
    };
    std::unique_ptr<char, TRelease> FMemory;
};
