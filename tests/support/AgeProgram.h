// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <vector>

// Debian's age program, which asks for a passphrase only on a terminal: run
// on a pseudo-terminal of its own, with password typed at each prompt.
struct TAgeRun {
    int Status; // exit status, or 128 + signal
    std::string Shown; // what it wrote to the terminal
    long PeakKiB; // the high-water mark of its resident memory, as last seen
};

TAgeRun RunAgeProgram(const std::vector<std::string>& arguments, const std::string& password);
