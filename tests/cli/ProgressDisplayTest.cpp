// SPDX-License-Identifier: BSD-2-Clause
// The progress line's text; its drawing on a terminal is tried end to end in
// TerminalPromptTest.
#include "ProgressDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint64_t MiB = std::uint64_t { 1 } << 20;
constexpr std::uint64_t GiB = MiB << 10;

TEST(ProgressLine, SizesRateAndTimeLeft)
{
    struct Case {
        std::uint64_t Done;
        std::optional<std::uint64_t> Total;
        double Seconds;
        const char* Line;
    };
    const std::vector<Case> cases = {
        { 0, 24 * MiB, 0.0, "0.0 MiB of 24.0 MiB (0%)" },
        // Too soon for a rate that means anything.
        { 5 * MiB, 20 * MiB, 0.2, "5.0 MiB of 20.0 MiB (25%)" },
        { 5 * MiB, 20 * MiB, 2.0, "5.0 MiB of 20.0 MiB (25%), 2.5 MiB/s, 0:06 left" },
        { 6 * MiB, std::nullopt, 3.0, "6.0 MiB, 2.0 MiB/s" },
        { GiB, 4 * GiB, 3600.0, "1.0 GiB of 4.0 GiB (25%), 0.3 MiB/s, 3:00:00 left" },
        // A file that grew while it was read: no time left to promise.
        { 9 * MiB, 8 * MiB, 1.0, "9.0 MiB of 8.0 MiB (100%), 9.0 MiB/s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine(c.Done, c.Total, c.Seconds), c.Line);
}

} // namespace
