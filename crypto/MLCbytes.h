// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstdint>

// The bytes behind a buffer that an operation takes as an untyped address:
// the one place the library turns such an address into bytes.
inline const std::uint8_t* ByteAddress(const void* address) noexcept
{
    return static_cast<const std::uint8_t*>(address);
}

inline std::uint8_t* ByteAddress(void* address) noexcept
{
    return static_cast<std::uint8_t*>(address);
}
