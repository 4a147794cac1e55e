// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// Both programs hold passwords and keys in memory: a core dump would write
// them to disk, and a debugger of the same user could read them. Turns both
// off for the process (no core file, not dumpable, where the system has
// these); called first thing at start.
void TurnOffCoreDumps() noexcept;
