// SPDX-License-Identifier: BSD-2-Clause
#include "ProgressDisplay.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(250);
constexpr double RateShownAfterSeconds = 0.5;

std::string Size(double bytes)
{
    char text[32];
    // Anything below 1 GiB is shown in MiB, so 512 KiB reads "0.5 MiB".
    if (bytes >= 1024.0 * 1024 * 1024)
        static_cast<void>(std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024 * 1024)));
    else
        static_cast<void>(std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024)));
    return text;
}

std::string Duration(double seconds)
{
    // Rounded up, so "0:00" appears only when no time is left. 125 seconds read "2:05", and 3725
    // read "1:02:05".
    const auto whole = static_cast<unsigned long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600)
        static_cast<void>(
            std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60));
    else
        static_cast<void>(std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60));
    return text;
}

} // namespace

std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds)
{
    std::string line = Size(static_cast<double>(done));
    // A total of zero is left out, as the percentage divides by it. done is capped there, so an
    // input that grew stays at 100%.
    if (total && *total != 0)
        line += " of " + Size(static_cast<double>(*total)) + " ("
            + std::to_string(std::min<std::uint64_t>(done, *total) * 100 / *total) + "%)";
    // With done at 0 the rate would be 0, and the time left is divided by it.
    if (seconds < RateShownAfterSeconds || done == 0)
        return line;
    // 10 MiB of 40 MiB after 5 seconds give 2 MiB/s, and the other 30 MiB at that rate give "0:15
    // left".
    const double rate = static_cast<double>(done) / seconds;
    line += ", " + Size(rate) + "/s";
    // Once done passes the total, the unsigned difference would wrap round to a huge number.
    if (total && *total >= done)
        line += ", " + Duration(static_cast<double>(*total - done) / rate) + " left";
    return line;
}

TProgressDisplay::TProgressDisplay(int fd, std::optional<std::uint64_t> total)
    : FFd(fd)
    , FTotal(total)
    , FEnabled(::isatty(fd) == 1 && (!total || *total >= ShownFrom))
{
}

TProgressDisplay::~TProgressDisplay()
{
    if (FShownWidth != 0) {
        // The two extra places hold the carriage returns: one goes to the start of the line before
        // the spaces, the other returns there after them.
        std::string blank(FShownWidth + 2, ' ');
        blank.front() = blank.back() = '\r';
        static_cast<void>(WriteAll(FFd, blank));
    }
}

void TProgressDisplay::Advance(std::uint64_t count)
{
    FDone += count;
    // With an unknown total the size test cannot be made in the constructor, so it is made here on
    // the bytes done so far.
    if (!FEnabled || (!FTotal && FDone < ShownFrom))
        return;
    const auto now = TClock::now();
    // FLastShown is unset until the first drawing, which therefore does not wait for the interval.
    if (FLastShown && now - *FLastShown < RedrawInterval)
        return;
    FLastShown = now;
    Show(ProgressLine(FDone, FTotal, std::chrono::duration<double>(now - FStart).count()));
}

// Written over the last line; spaces cover what a longer one left.
void TProgressDisplay::Show(const std::string& line)
{
    std::string text = "\r" + line;
    if (line.size() < FShownWidth)
        text.append(FShownWidth - line.size(), ' ');
    // The width only grows, as the cleared line must cover the widest text shown. After 40
    // characters, a line of 35 gets five spaces.
    FShownWidth = std::max(FShownWidth, line.size());
    // A display that cannot be written is no reason to stop the work.
    static_cast<void>(WriteAll(FFd, text));
}
