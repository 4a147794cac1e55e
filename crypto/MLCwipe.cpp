// SPDX-License-Identifier: BSD-2-Clause
#include "MLCwipe.h"

#include <cstring>

void WipeBytes(void* target, std::size_t count, std::uint8_t fill) noexcept
{
    if (count == 0)
        return;
#if defined(__GNUC__) || defined(__clang__)
    std::memset(target, fill, count);
    // The empty assembly claims to read the memory, so the stores above are
    // observable and cannot be removed as dead.
    __asm__ __volatile__("" : : "r"(target) : "memory");
#else
    auto* bytes = static_cast<volatile std::uint8_t*>(target);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = fill;
#endif
}
