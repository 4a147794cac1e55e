// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

// The high-water mark of a running child's resident memory in KiB, from
// /proc (0 once it has ended). The kernel's own maximum in wait4 would not
// do after posix_spawn: it also holds the parent's memory from before the exec.
inline long HighWaterKiB(pid_t child)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}
