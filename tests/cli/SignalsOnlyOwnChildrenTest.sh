#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The suites that start processes and signal them, run where no process can
# be started (a preloaded library makes fork and forkpty fail): each test
# stops at its start, and no signal is sent at all.
# Usage: SignalsOnlyOwnChildrenTest.sh TESTS PRELOAD
set -uo pipefail
tests=$1
preload=$2
suites='TerminalPrompt.*:TerminalProgress.*:ProcessSecrets.*:CliOutputFaults.EndingSignalsLeaveNoNewFile'

output=$(LD_PRELOAD=$preload "$tests" --gtest_filter="$suites" 2>&1)
status=$?
fail() {
    printf '%s\n' "$output"
    echo "FAIL: $*"
    exit 1
}
ran=$(grep -c '^\[ RUN      \]' <<<"$output")
passed=$(grep -c '^\[       OK \]' <<<"$output")
signals=$(grep 'with no child started' <<<"$output")
[ -z "$signals" ] || fail "signals sent with no child to receive them: $signals"
[ "$ran" -gt 0 ] || fail "no test ran"
[ "$passed" -eq 0 ] && [ "$status" -ne 0 ] || fail "$passed of $ran tests passed without starting a process"
echo "$ran tests stopped at their start, no signal sent"
