// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// One line on a terminal showing how far a long run is, redrawn a few times
// a second and cleared at the end, so that an error message or the shell's
// prompt starts on a clean line. Shows nothing when the descriptor is not a
// terminal, nor for an input smaller than ShownFrom.
class TProgressDisplay {
public:
    static constexpr std::uint64_t ShownFrom = std::uint64_t { 4 } << 20;

    // total: the input's size, where it is known.
    TProgressDisplay(int fd, std::optional<std::uint64_t> total);
    ~TProgressDisplay();
    TProgressDisplay(const TProgressDisplay&) = delete;
    TProgressDisplay& operator=(const TProgressDisplay&) = delete;

    void Advance(std::uint64_t count);

private:
    using TClock = std::chrono::steady_clock;

    void Show(const std::string& line);

    int FFd;
    std::optional<std::uint64_t> FTotal;
    bool FEnabled;
    std::uint64_t FDone = 0;
    TClock::time_point FStart = TClock::now();
    std::optional<TClock::time_point> FLastShown;
    std::size_t FShownWidth = 0;
};

// "5.0 MiB of 24.0 MiB (20%), 3.1 MiB/s, 0:06 left": the rate once seconds
// is long enough to mean something, the time left where total is known.
std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);
