// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstdint>

// Algorithm ids, one per algorithm class, answered by its ClassId.
inline constexpr std::int32_t IdSha1 = 2;
inline constexpr std::int32_t IdRijndael = 9;
