// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

// SHA-1 compression with the SHA extensions, over `count` whole 64-byte
// blocks, the chaining value kept in registers from one block to the next.
// Callers check for the instructions first (MLCcpu.h).
void ShaNiCompress(std::uint32_t (&state)[5], const std::uint8_t* blocks, std::size_t count) noexcept;
