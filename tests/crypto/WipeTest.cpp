// SPDX-License-Identifier: BSD-2-Clause
#include "MLCwipe.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Checks that WipeBytes, WipeObject and TWipeOnExit overwrite the bytes they are given, the guard
// also when an exception unwinds its scope.
TEST(Wipe, FillsEveryByteAndOnlyThose)
{
    std::array<std::uint8_t, 8> bytes { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Covers indexes 1 to 6, so the end values 1 and 8 would betray a write outside the range.
    WipeBytes(bytes.data() + 1, 6, 0xFF);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8> { 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8 }));
    WipeObject(bytes);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8> {}));
}

TEST(Wipe, GuardWipesWhenTheScopeIsLeftByAnError)
{
    std::array<std::uint8_t, 4> secret { 9, 9, 9, 9 };
    try {
        const TWipeOnExit guard(secret.data(), secret.size(), 0xFF);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(secret, (std::array<std::uint8_t, 4> { 0xFF, 0xFF, 0xFF, 0xFF }));
}

} // namespace
