// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// The whole program behind main: returns the exit status (0 done, 1 the
// operation failed, 2 wrong usage) after reporting any error on one line of
// standard error.
int RunCli(int argc, const char* const* argv);
