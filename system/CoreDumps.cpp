// SPDX-License-Identifier: BSD-2-Clause
#include "CoreDumps.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

void TurnOffCoreDumps() noexcept
{
#ifndef _WIN32
    const rlimit none { 0, 0 };
    static_cast<void>(::setrlimit(RLIMIT_CORE, &none));
#endif
#ifdef __linux__
    // Also keeps other processes of the same user from reading its memory.
    static_cast<void>(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
#endif
}
